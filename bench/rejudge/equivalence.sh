#!/usr/bin/env bash
# Judging again equals searching again, on a table of PROBES probes tiled along the N315 genes
# (default 1,999): for "Get All Probes" on and off, a run with the default rules keeps its
# reports; then, for each changed rule setting, `rejudge` of those reports and a real run with
# that setting must give the same output files (as multisets of lines), the same results rows
# and the same counts. With Get All Probes off a rejudge may lack reports of probes the first
# run never searched: it must then name them and exit 3, and every row it judged must match.
# Usage: bench/rejudge/equivalence.sh [BUILD_DIR] [PROBES]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
probes="${2:-1999}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cli="$build/cli/pembrask-cli"
"$root/scripts/make-workspace" ws "$build" >/dev/null
blastdbcmd -db ws/db/N315 -entry all > genes.fa
python3 "$root/bench/run/make_probes.py" genes.fa "$probes" table.tsv probes.fa

settings=("Specificity/3' End Matches=70" "Specificity/Longest Contig Match=60"
          "Efficiency/Total Mismatches=4" "Specificity/5' End Matches=30")
failures=0
body() { tail -n +2 "$1" | sort; }
rows() { grep -v '^#' "$1"; }
for all in 1 0; do
    common=(--set "Input Filename=$work/table.tsv" --set "BLAST/Get All Probes=$all"
            --set "BLAST/BLAST Location=$work/ws/BLAST/blastall"
            --set "BLAST/BLAST Data Lib=$work/ws/db/N315")
    rm -rf "kept$all" && mkdir "kept$all"
    (cd ws && "$cli" run "${common[@]}" --keep-reports "$work/kept$all" \
        --results "$work/first.tsv" > "$work/first.out" 2>/dev/null)
    for setting in "${settings[@]}"; do
        (cd ws && "$cli" run "${common[@]}" --set "$setting" --results "$work/real.tsv" \
            > "$work/real.out" 2>/dev/null)
        cp ws/Outputs/OutputPassed.txt real-passed.txt
        cp ws/Outputs/OutputFailed.txt real-failed.txt
        set +e
        (cd ws && "$cli" rejudge --reports "$work/kept$all" "${common[@]}" --set "$setting" \
            --results "$work/again.tsv" > "$work/again.out" 2> "$work/again.err")
        status=$?
        set -e
        verdict="equal"
        if [ "$status" -eq 0 ]; then
            cmp -s <(body real-passed.txt) <(body ws/Outputs/OutputPassed.txt) || verdict="passed file differs"
            cmp -s <(sort real-failed.txt) <(sort ws/Outputs/OutputFailed.txt) || verdict="failed file differs"
            cmp -s <(rows real.tsv) <(rows again.tsv) || verdict="results rows differ"
            [ "$(head -1 real.out)" = "$(head -1 again.out)" ] || verdict="counts differ"
        elif [ "$status" -eq 3 ] && [ "$all" -eq 0 ]; then
            # Rows it judged must match the real run's.
            judged="$(rows again.tsv | awk -F'\t' '$5 == "Passed" || $5 == "Failed"')"
            extra="$(comm -23 <(echo "$judged" | sort) <(rows real.tsv | sort) | wc -l)"
            missing="$(grep -o '[0-9]* probes have no kept report' again.err | head -1)"
            verdict="incomplete as it should be ($missing); judged rows not in the real run: $extra"
            [ "$extra" -eq 0 ] || failures=$((failures + 1))
        else
            verdict="exit status $status: $(tail -1 again.err)"
        fi
        case "$verdict" in equal|incomplete*) ;; *) failures=$((failures + 1)) ;; esac
        echo "Get All Probes $all, $setting: $(head -1 real.out) | rejudge: $verdict"
    done
done
[ "$failures" -eq 0 ] || { echo "$failures comparison(s) failed" >&2; exit 1; }
