#!/usr/bin/env bash
# makedb on a gene split over many GFF lines that share one ID (as a tiling of exons or a
# badly merged annotation may be): the lines are joined 5' to 3' with repeats dropped, and
# the time must grow with the lines, not with their square. Prints the time of makedb for
# each size; a real makeblastdb builds the one record.
# Usage: bench/genedb/split-feature.sh [LINES...] [--build DIR]   (default 50000 100000 200000)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
sizes=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift ;;
        *) sizes+=("$1") ;;
    esac
    shift
done
[ ${#sizes[@]} -gt 0 ] || sizes=(50000 100000 200000)
cmake --build "$build" --target pembrask-cli >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for lines in "${sizes[@]}"; do
    python3 - "$work/genome.fna" "$work/split.gff3" "$lines" <<'PY'
import random, sys
genome, gff, lines = sys.argv[1], sys.argv[2], int(sys.argv[3])
random.seed(1)
length = lines * 10 + 100
with open(genome, "w") as out:
    out.write(">chr\n")
    bases = "".join(random.choice("ACGT") for _ in range(length))
    for i in range(0, length, 80):
        out.write(bases[i:i + 80] + "\n")
with open(gff, "w") as out:
    out.write("##gff-version 3\n")
    # Parts of 5 bases 10 apart, in no order, one in ten written twice.
    starts = [1 + 10 * i for i in range(lines)]
    random.shuffle(starts)
    for n, start in enumerate(starts):
        line = f"chr\tbench\tCDS\t{start}\t{start + 4}\t.\t+\t0\tID=split;locus_tag=SPLIT\n"
        out.write(line)
        if n % 10 == 0:
            out.write(line)
PY
    start=$(date +%s.%N)
    "$build/cli/pembrask-cli" makedb --genome "$work/genome.fna" --gff "$work/split.gff3" \
        --out "$work/db/split" > "$work/makedb.out"
    end=$(date +%s.%N)
    printf '%7d parts (one in ten twice): makedb %.2f s (%s)\n' "$lines" "$(echo "$end - $start" | bc)" \
        "$(tail -1 "$work/makedb.out")"
done
