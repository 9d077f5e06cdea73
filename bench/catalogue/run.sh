#!/usr/bin/env bash
# Preparation of a 100,000-probe table in 30,000 genes without a window: time and peak memory.
# Usage: bench/catalogue/run.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMBRASK_WITH_GUI=OFF >/dev/null
cmake --build "$build" --target bench_prepare >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/catalogue/make_table.py" "$work/table.txt" 100000 30000
echo "table: $(du -h "$work/table.txt" | cut -f1), 100000 probes, 30000 genes"
/usr/bin/time -f "peak memory: %M KB (one process, 5 preparations)" \
    "$build/bench/catalogue/bench_prepare" "$work/table.txt" 5
