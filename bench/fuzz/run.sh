#!/usr/bin/env bash
# Fuzzes each harness of tests/fuzz for SECONDS, starting from its committed corpus and
# regression inputs copied into a scratch folder (the committed files are never changed),
# two harnesses at a time, and prints the executions and time of each.
#
# Usage: bench/fuzz/run.sh SECONDS [HARNESS...]
#   HARNESS   probe_table report_scanner report_splitter settings_file blastall_options
#             blast_json (default: all)
#   BUILD=DIR        the fuzz build (default build-fuzz; configured and built when missing)
#   SCRATCH=DIR      where the corpora grow and findings land (default: a new temporary folder)
#   JOBS=N           harnesses fuzzed at once (default 2)
#   RUNS=N           also stop a harness after N executions
#   MAX_LEN=N        the longest input, for every harness (default: one per harness)
#   ASAN_OPTIONS     passed on to every harness (default: short allocation stacks for
#                    settings_file, see asan_options below)
# Findings (crash-*, leak-*, timeout-*, oom-*) land in SCRATCH/HARNESS/; the script exits 1
# when there is any. To fold a grown corpus back into the committed one:
#   BUILD/tests/fuzz/fuzz_H -merge=1 NEW tests/fuzz/corpus/H SCRATCH/H/corpus
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
seconds=$1
shift
all=(probe_table report_scanner report_splitter settings_file blastall_options blast_json)
harnesses=("${@:-${all[@]}}")
build=${BUILD:-build-fuzz}
jobs=${JOBS:-2}
scratch=${SCRATCH:-$(mktemp -d "${TMPDIR:-/tmp}/pembrask-fuzz-run-XXXXXX")}

# The longest input each harness is given (MAX_LEN=N sets one for all): reports and JSON
# documents of a few pages, tables of a few dozen lines, reports of several queries for the
# splitter. Longer inputs cost executions; the splitter's linear reading is best tried with a
# run of its own with MAX_LEN=4194304.
max_len() {
    if [ -n "${MAX_LEN:-}" ]; then
        echo "$MAX_LEN"
        return
    fi
    case $1 in
        report_splitter) echo 65536 ;;
        report_scanner | blast_json) echo 8192 ;;
        probe_table | settings_file) echo 4096 ;;
        *) echo 1024 ;;
    esac
}

for h in "${harnesses[@]}"; do
    [ -d "tests/fuzz/corpus/$h" ] || { echo "run.sh: no harness $h" >&2; exit 2; }
done
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DPEMBRASK_FUZZ=ON -DPEMBRASK_WITH_GUI=OFF -DPEMBRASK_WITH_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j2 --target pembrask_fuzzers >/dev/null

# The settings harness writes two files per input: keep them off the disk when possible.
files_dir=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && files_dir=/dev/shm

# Qt's libraries are built without frame pointers, so AddressSanitizer's fast unwinder reads
# whatever a Qt function left in the frame register as the next frames: every allocation
# stack through Qt looks new, the stack depot grows without end, and after ten minutes the
# settings harness spent a third of its time storing stacks and ran at half speed. Its
# allocation stacks are cut to the allocating call; a finding is rerun alone for full stacks.
asan_options() {
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        echo "$ASAN_OPTIONS"
    elif [ "$1" = settings_file ]; then
        echo malloc_context_size=2
    fi
}

fuzz_one() {
    local h=$1 dir="$scratch/$1"
    mkdir -p "$dir/corpus"
    cp -n "tests/fuzz/corpus/$h/"* "tests/fuzz/regressions/$h/"* "$dir/corpus/" 2>/dev/null || true
    local runs=()
    [ -n "${RUNS:-}" ] && runs=(-runs="$RUNS")
    TMPDIR=$files_dir ASAN_OPTIONS=$(asan_options "$h") "$build/tests/fuzz/fuzz_$h" \
        "$dir/corpus" -max_total_time="$seconds" "${runs[@]}" -max_len="$(max_len "$h")" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/" >"$dir/log" 2>&1 || true
}

running=0
for h in "${harnesses[@]}"; do
    fuzz_one "$h" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

found=0
printf '%-18s %12s %8s %9s %8s %9s  %s\n' harness executions seconds exec/s corpus KB findings
for h in "${harnesses[@]}"; do
    dir="$scratch/$h"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$dir/log" | tail -1)
    files=$(find "$dir/corpus" -type f | wc -l)
    kb=$(du -sk "$dir/corpus" | cut -f1)
    findings=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
        -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
    [ "$findings" -gt 0 ] && found=1
    # A harness that stopped on a finding prints no final time.
    printf '%-18s %12s %8s %9s %8s %9s  %s\n' "$h" "${execs:-?}" "${secs:-?}" \
        "$([ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ] && echo $((execs / secs)) || echo '?')" \
        "$files" "$kb" "$findings"
done
echo "scratch: $scratch"
# What broke, for a reader of a CI log who cannot open the scratch folder.
for h in "${harnesses[@]}"; do
    dir="$scratch/$h"
    for finding in $(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
        -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \)); do
        echo "== $h: $(basename "$finding") ($(base64 -w0 "$finding" | head -c 400))"
        grep -m3 -E 'invariant broken|ERROR: |SUMMARY' "$dir/log" || tail -5 "$dir/log"
    done
done
exit $found
