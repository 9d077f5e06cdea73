# Shared by cluster-up and cluster-down (sourced, not run): the layout of a test cluster's folder
# and the ways to find its processes.
#
# Every file of the cluster lives under one folder DIR:
#   DIR/etc/slurm.conf      the cluster's configuration (callers export SLURM_CONF to it)
#   DIR/env                 the line callers source: export SLURM_CONF=...
#   DIR/munge/              munged's key, socket, pid, seed and log
#   DIR/spool/ctld, spool/d slurmctld's saved state, slurmd's spool (step sockets live here)
#   DIR/run/                slurmctld's and slurmd's pid files
#   DIR/log/                slurmctld.log, slurmd.log, jobcomp.log (one line per finished job)

# Sets the paths of the cluster in folder $dir (which the caller sets) for the caller to use.
# shellcheck disable=SC2034,SC2154
cluster_layout() {
    conf="$dir/etc/slurm.conf"
    envfile="$dir/env"
    munge_dir="$dir/munge"
    munge_socket="$munge_dir/munged.sock"
    munge_pid="$munge_dir/munged.pid"
    ctld_pid="$dir/run/slurmctld.pid"
    slurmd_pid="$dir/run/slurmd.pid"
}

# Prints the pid held in file $1 when that process is alive and its command line names this
# cluster's folder, so that a stale pid file never leads to another program being signalled.
cluster_live_pid() {
    local pid
    [ -r "$1" ] || return 1
    pid="$(tr -dc '0-9' <"$1")"
    [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$dir/" || return 1
    echo "$pid"
}

# Prints the pids of every daemon of this cluster still running. munged, slurmctld and slurmd
# are found with pgrep by their command line, which names files in DIR. slurmstepd (one per job
# step) and slurmctld's helper slurmscriptd rename their command line, so they are found by the
# SLURM_CONF they inherit instead.
cluster_processes() {
    local pid pattern
    pattern="$(printf '%s' "$dir" | sed 's/[][\\.*^$+?(){}|]/\\&/g')"
    pgrep -f -- "^[^ ]*(munged|slurmctld|slurmd)( .*)? [^ ]*$pattern/" || true
    for pid in $(pgrep -x slurmstepd; pgrep -x slurmscriptd); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF -- "SLURM_CONF=$conf"; then
            echo "$pid"
        fi
    done
}
