#!/usr/bin/env bash
# CPU seconds per 1000 requests of the real korvan-cli process polling korvan-sim on a pseudo-terminal
# (line timing on), side by side with mbpoll on the same simulator, alternating runs; prints each run and
# the medians.
#
#   bench/cli_cpu_per_request.sh BUILD_DIR [RUNS] [SECONDS] [LINE]
#
# korvan-cli counts its requests itself (--stats); mbpoll's are its printed polls. mbpoll polls at most
# every 10 ms, korvan-cli as fast as the line allows, so compare the CPU per request, not the rates.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [RUNS] [SECONDS] [LINE]}
runs=${2:-5}
seconds=${3:-10}
line=${4:-9600,8,N,1,RTU}
IFS=, read -r baud data parity stop framing <<<"$line"
case $parity in N) mbparity=none ;; E) mbparity=even ;; O) mbparity=odd ;; esac

sim_out=$(mktemp)
"$build/korvan-sim" --pty --line-timing --line "$line" --controller rx2@1 >"$sim_out" &
sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$sim_out"' EXIT
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -n1 "$sim_out")

# Runs a command to its end (its output on stdout); prints its CPU seconds (user + system, to the
# microsecond) on fd 3.
cpu_seconds() {
    # Before and after: the interpreter may have been started by a wrapper whose own children
    # count among its children already.
    python3 -c 'import os, resource, subprocess, sys
def used():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
before = used()
subprocess.run(sys.argv[1:])
os.write(3, b"%f\n" % (used() - before))' "$@"
}

korvan_run() {
    local out cpu requests
    out=$(mktemp)
    cpu=$( { cpu_seconds "$build/korvan-cli" monitor --device "$pty" --line "$line" --station 1 \
        --seconds "$seconds" --stats >"$out" 2>/dev/null; } 3>&1)
    requests=$(grep '"event":"stats"' "$out" | sed 's/.*"requests":\([0-9]*\).*/\1/')
    rm -f "$out"
    awk -v c="$cpu" -v n="$requests" 'BEGIN { printf "%.4f %d\n", c * 1000 / n, n }'
}

mbpoll_run() {
    local out cpu requests
    out=$(mktemp)
    cpu=$( { cpu_seconds timeout -s INT "$seconds" mbpoll -m rtu -b "$baud" -d "$data" -s "$stop" \
        -P "$mbparity" -a 1 -r 18177 -c 2 -l 10 -o 1 "$pty" >"$out" 2>/dev/null; } 3>&1)
    requests=$(grep -c '^\[18177\]' "$out" || true)
    rm -f "$out"
    awk -v c="$cpu" -v n="$requests" 'BEGIN { if (n > 0) printf "%.4f %d\n", c * 1000 / n, n; else print "nan 0" }'
}

median() { sort -g | awk '{a[NR] = $1} END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

k=() m=()
for i in $(seq "$runs"); do
    read -r kc kn < <(korvan_run)
    read -r mc mn < <(mbpoll_run)
    echo "run $i: korvan-cli $kc s/1000 req ($kn requests), mbpoll $mc s/1000 req ($mn requests)"
    k+=("$kc") m+=("$mc")
done
km=$(printf '%s\n' "${k[@]}" | median)
mm=$(printf '%s\n' "${m[@]}" | median)
echo "median CPU s per 1000 requests on $line: korvan-cli $km, mbpoll $mm, ratio $(awk -v a="$km" -v b="$mm" 'BEGIN { printf "%.2f", a / b }')"
