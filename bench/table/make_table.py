#!/usr/bin/env python3
"""Writes a probe table of PROBES probes in GENES genes, as a probe design program would:
tab-separated, CR LF, a header line, gene name in field 2, 50-base sequence in field 4."""
import random
import sys

def main():
    out, probes, genes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(315)
    names = [f"SA{i:05d}" for i in range(genes)]
    with open(out, "w", newline="") as f:
        f.write("Probe Id\tGene\tPosition\tSequence\tTm\tGC\r\n")
        for i in range(probes):
            gene = names[i % genes]
            seq = "".join(rng.choice("ACGT") for _ in range(50))
            f.write(f"{i + 1}\t{gene}\t{rng.randint(1, 3000)}\t{seq}\t71.2\t0.46\r\n")

if __name__ == "__main__":
    main()
