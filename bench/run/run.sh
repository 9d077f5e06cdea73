#!/usr/bin/env bash
# pembrask-cli run on a table of probes tiled along the N315 genes, against the floor (one
# batched blastn call over the same probes) and what a user's own script would do (Debian's
# /usr/bin/blastall once per probe, one after the other).
# Usage: bench/run/run.sh [PROBES] [DEBIAN_SAMPLE]
#   PROBES         probes in the table (default 10000)
#   DEBIAN_SAMPLE  probes timed with Debian's blastall (default: all of them)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
probes="${1:-10000}"
sample="${2:-$probes}"
build="$root/build-release"

for package in ncbi-blast+-legacy bc; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        apt-get install -y -qq "$package" >/dev/null
    fi
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMBRASK_WITH_GUI=OFF >/dev/null
cmake --build "$build" --target pembrask-cli blastall >/dev/null
ws="$build/bench-workspace"
"$root/scripts/make-workspace" "$ws" "$build"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
blastdbcmd -db "$ws/db/N315" -entry all > "$work/genes.fasta"
python3 "$root/bench/run/make_probes.py" "$work/genes.fasta" "$probes" "$ws/Example/bench.txt" "$work/probes.fasta"

cat > "$work/settings.ini" <<INI
[Software/Pembrask]
Input Filename=Example/bench.txt
INI

seconds() { date +%s.%N; }

# pembrask-cli run, sampling the controlling thread's CPU time from /proc while it runs.
cd "$ws"
rm -f Outputs/*
start=$(seconds)
"$build/cli/pembrask-cli" run --config "$work/settings.ini" > "$work/run.out" 2> "$work/run.err" &
pid=$!
ticks=0
while kill -0 "$pid" 2>/dev/null; do
    if stat=$(cat "/proc/$pid/task/$pid/stat" 2>/dev/null); then
        rest="${stat##*) }"
        set -- $rest
        ticks=$(( ${12} + ${13} ))
    fi
    sleep 0.2
done
wait "$pid"
ours=$(echo "$(seconds) - $start" | bc)
hz=$(getconf CLK_TCK)
main_cpu=$(echo "scale=2; $ticks / $hz" | bc)
cat "$work/run.out"

# The floor: every probe in one blastn call.
start=$(seconds)
blastn -task blastn -db db/N315 -query "$work/probes.fasta" -outfmt 6 -num_threads 2 \
    -reward 1 -penalty -3 -gapopen 5 -gapextend 2 -word_size 11 -evalue 10 -dust yes \
    -soft_masking false -max_target_seqs 500 > "$work/batched.tsv"
batched=$(echo "$(seconds) - $start" | bc)

# A user's script: Debian's blastall once per probe.
head -n $(( 2 * sample )) "$work/probes.fasta" > "$work/sample.fasta"
start=$(seconds)
while read -r title && read -r seq; do
    printf '%s\n%s\n' "$title" "$seq" > "$work/q.fa"
    /usr/bin/blastall -p blastn -d db/N315 -i "$work/q.fa" -o "$work/q.out"
done < "$work/sample.fasta"
debian=$(echo "$(seconds) - $start" | bc)

echo
echo "probes:                               $probes"
printf 'pembrask-cli run:                     %.1f s wall, %.1f ms per probe\n' "$ours" "$(echo "1000 * $ours / $probes" | bc -l)"
printf '  controlling thread CPU:             %s s\n' "$main_cpu"
printf 'one batched blastn (2 threads):       %.1f s wall (ratio %.2f)\n' "$batched" "$(echo "$ours / $batched" | bc -l)"
printf "Debian's blastall, one per probe:     %.1f s wall for %d probes, %.1f ms per probe (ratio %.2f per probe)\n" \
    "$debian" "$sample" "$(echo "1000 * $debian / $sample" | bc -l)" "$(echo "($debian / $sample) / ($ours / $probes)" | bc -l)"
