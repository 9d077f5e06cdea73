#!/usr/bin/env bash
# A whole run on a table of probes tiled along the N315 genes, against the floors of plain
# BLAST+ in the same run, on the gene database and the whole genome: the concatenated floor
# (one default blastn call), the exact floor (BATCH_SIZE=1, two processes side by side), the
# blastall layer's exact and fast paths, pembrask-cli run with Probes per Search 500 (fast,
# and exact with output files compared), and the window's Run on the same table.
# Usage: bench/run/run.sh [PROBES] [--large [N]] [--design] [--rounds N]
#   PROBES    probes in the table (default 10966)
#   --large   also the 100 Mb database of bench/cluster/make-large-db, on N probes
#   --design  a design table (three to five candidates per gene) instead of a tiling one
#   --rounds  then N rounds of the floors and the runs in turn, and their medians compared
# Wall times depend on what else the machine runs; each line also gives processor time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
probes="${1:-10966}"
shift || true
build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMBRASK_WITH_GUI=ON >/dev/null
cmake --build "$build" --target pembrask-cli blastall bench_window_run >/dev/null
exec "$root/bench/fastpath/bench-fastpath" --build "$build" --probes "$probes" --run-exact \
    --window "$build" "$@"
