#!/usr/bin/env bash
# Preparation without a window, time and peak memory: a 100,000-probe table in 30,000 genes
# (a gene array), and one of 100,000 probes in a single gene (a tiling array along one
# chromosome), where finding a repeated probe of a gene must not cost a walk of its probes.
# Usage: bench/catalogue/run.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMBRASK_WITH_GUI=OFF >/dev/null
cmake --build "$build" --target bench_prepare >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Preparation checks the paths of a run before it reads the table: stand-ins that pass.
mkdir -p "$work/BLAST" "$work/db"
install -m 755 /dev/null "$work/BLAST/blastall"
: >"$work/db/N315.nin"
cd "$work"
for genes in 30000 1; do
    python3 "$root/bench/catalogue/make_table.py" table.txt 100000 "$genes"
    echo "table: $(du -h table.txt | cut -f1), 100000 probes, $genes genes"
    /usr/bin/time -f "peak memory: %M KB (one process, 5 preparations)" \
        "$build/bench/catalogue/bench_prepare" table.txt 5
done
