#!/usr/bin/env python3
"""Writes a probe table of 50-base probes along the genes of a FASTA file, as a probe design
program would (tab-separated, CR LF, header, gene in field 2, sequence in field 4), and the
same probes as a FASTA file for one batched search. Tiled (the default): a probe every 150
bases of each gene, as for a tiling or exon array. --design: three to five candidates per
gene, spread along it, as a design program offers for an expression array. --step N tiles a
probe every N bases instead (20 gives some 100,000 probes along the N315 genes).
Usage: make_probes.py [--design | --step N] GENES.fasta COUNT TABLE PROBES.fasta"""
import sys


def genes(path):
    name, seq = None, []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith(">"):
                if name:
                    yield name, "".join(seq)
                words = line[1:].split()
                name, seq = (words[1] if len(words) > 1 else words[0]), []
            else:
                seq.append(line.upper())
    if name:
        yield name, "".join(seq)


def main():
    args = sys.argv[1:]
    design = "--design" in args
    if design:
        args.remove("--design")
    step = 150
    if "--step" in args:
        at = args.index("--step")
        step = int(args[at + 1])
        del args[at:at + 2]
    fasta, count, table, probes = args[0], int(args[1]), args[2], args[3]
    rows = []
    for index, (name, seq) in enumerate(genes(fasta)):
        if design:
            wanted = 3 + index % 3
            room = len(seq) - 50 - 40
            if room < wanted:
                continue
            starts = [40 + room * k // wanted for k in range(wanted)]
        else:
            starts = range(40, len(seq) - 50, step)
        for i, start in enumerate(starts):
            rows.append((f"{name}_p{i + 1}", name, start + 1, seq[start:start + 50]))
    rows = rows[:count]
    with open(table, "w", newline="") as t, open(probes, "w") as p:
        t.write("Probe ID\tGene\tPosition\tSequence\r\n")
        for pid, gene, pos, seq in rows:
            t.write(f"{pid}\t{gene}\t{pos}\t{seq}\r\n")
            p.write(f">{pid}\n{seq}\n")
    print(f"{len(rows)} probes in {len({r[1] for r in rows})} genes")


if __name__ == "__main__":
    main()
