#!/usr/bin/env bash
# A large probe table without a window: how long preparation takes and how much memory it
# needs, then the memory a whole run holds while it runs (searched by a fast fake blastall,
# so that the figure is Pembrask's own, not BLAST's).
# Then a tiling array along one chromosome, 100,000 probes in a single gene, where finding a
# repeated probe of a gene must not cost a walk of its probes.
# Usage: bench/table/run.sh [PROBES] [GENES] [BUILD_DIR]   (default 1000000 300000)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
probes="${1:-1000000}"
genes="${2:-300000}"
build="${3:-$root/build-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMBRASK_WITH_GUI=OFF >/dev/null
cmake --build "$build" --target bench_prepare pembrask-cli >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A workspace where the default settings resolve: the fake blastall and an empty database.
mkdir -p "$work/BLAST" "$work/db" "$work/Example" "$work/Outputs"
cp "$root/tests/run/fakes/deterministic" "$work/BLAST/blastall"
: > "$work/db/N315.nin"
python3 "$root/bench/table/make_table.py" "$work/Example/N315_Example.txt" "$probes" "$genes"
echo "table: $(du -h "$work/Example/N315_Example.txt" | cut -f1), $probes probes, $genes genes"
cd "$work"
/usr/bin/time -f "preparation: peak memory %M KB (one process, 3 preparations)" \
    "$build/bench/table/bench_prepare" Example/N315_Example.txt 3
python3 "$root/bench/table/make_table.py" tiling.txt 100000 1
echo "table: $(du -h tiling.txt | cut -f1), 100000 probes, 1 gene"
/usr/bin/time -f "preparation: peak memory %M KB (one process, 3 preparations)" \
    "$build/bench/table/bench_prepare" tiling.txt 3

# A whole run, its resident memory sampled every half second.
cat > settings.ini <<INI
[BLAST]
Probes per Search=2000
Get All Probes=0
INI
start=$(date +%s.%N)
"$build/cli/pembrask-cli" run --config settings.ini --results results.tsv > run.out 2> run.err &
pid=$!
peak=0
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$rss" ] && [ "$rss" -gt "$peak" ] && peak=$rss
    sleep 0.5
done
wait "$pid"
end=$(date +%s.%N)
echo "run: $(head -n 1 run.out), $(echo "$end - $start" | bc) s, resident memory at most $peak KB"
