#!/usr/bin/env bash
# Judging again from kept reports on the 10,966-probe table tiled along the N315 genes
# (bench/run/make_probes.py): what the kept reports cost on the disk, how long a whole
# rejudge takes, and how long a sweep of one setting takes (target: under 10 s).
# Usage: bench/rejudge/run.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  a build with pembrask-cli and blastall (default: build)
#   WORK_DIR   where the table, the outputs and the kept reports go (default: a new
#              temporary folder); kept reports already there are used again
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="${2:-$(mktemp -d)}"
mkdir -p "$work" && cd "$work"
cli="$build/cli/pembrask-cli"
workspace="$build/bench-rejudge-workspace"
"$root/scripts/make-workspace" "$workspace" "$build" >/dev/null

if [ ! -f table.tsv ]; then
    blastdbcmd -db "$workspace/db/N315" -entry all > genes.fa
    python3 "$root/bench/run/make_probes.py" genes.fa 10966 table.tsv probes.fa
fi
cat > settings.ini <<INI
[Software/Pembrask]
Input Filename=$work/table.tsv
Output Filename=$work/out/passed.txt
Failed Filename=$work/out/failed.txt
[Software/Pembrask/BLAST]
BLAST Location=$workspace/BLAST/blastall
BLAST Data Lib=$workspace/db/N315
INI
mkdir -p out
if [ ! -d kept ]; then
    echo "== run --keep-reports (every probe searched)"
    /usr/bin/time -f "   %e s wall, %U s user" "$cli" run --config settings.ini --keep-reports kept \
        --results out/run.tsv > out/run.txt 2> out/run.err || { tail -3 out/run.err; exit 1; }
    tail -n 1 out/run.err
fi
echo "== kept reports: $(ls kept | wc -l) files"
echo "   on the disk:    $(du -sh kept | cut -f1)"
echo "   apparent size:  $(du -sh --apparent-size kept | cut -f1)"
echo "   gzip -1 of all: $(tar cf - kept | gzip -1 | wc -c | numfmt --to=iec)"

echo "== rejudge (every output written)"
/usr/bin/time -f "   %e s wall, %U s user" "$cli" rejudge --config settings.ini --reports kept \
    --results out/rejudge.tsv > out/rejudge.txt 2> out/rejudge.err
tail -n 1 out/rejudge.err
if cmp -s <(tail -n +2 out/run.tsv) <(tail -n +2 out/rejudge.tsv); then
    echo "   results rows the same as the run's"
else
    echo "   results rows DIFFER from the run's"
fi

echo "== rejudge --sweep \"Specificity/3' End Matches=40..80:5\""
/usr/bin/time -f "   %e s wall, %U s user (target: under 10 s)" "$cli" rejudge --config settings.ini \
    --reports kept --sweep "Specificity/3' End Matches=40..80:5"
