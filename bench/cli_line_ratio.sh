#!/usr/bin/env bash
# How close the real korvan-cli process comes to the line's own limit when it polls korvan-sim on a
# pseudo-terminal with line timing on: the bytes of every frame sent and received (from its trace) at
# the line's bits per character over the baud rate, against the time from the first request to the
# last reply. The simulator's reply latency (--latency-ms, 5 by default) is part of the elapsed time.
#
#   bench/cli_line_ratio.sh BUILD_DIR [SECONDS] [LINE] [SIM_OPTIONS...]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [SECONDS] [LINE] [SIM_OPTIONS...]}
seconds=${2:-5}
line=${3:-9600,8,E,1,RTU}
shift $(( $# < 3 ? $# : 3 ))
IFS=, read -r baud data parity stop framing <<<"$line"
bits=$(( 1 + data + stop ))
[ "$parity" = N ] || bits=$(( bits + 1 ))

sim_out=$(mktemp) trace=$(mktemp)
"$build/korvan-sim" --pty --line-timing --line "$line" --controller rx2@1 "$@" >"$sim_out" &
sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$sim_out" "$trace"' EXIT
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -n1 "$sim_out")

"$build/korvan-cli" monitor --device "$pty" --line "$line" --station 1 --seconds "$seconds" \
    --trace "$trace" >/dev/null
read -r replies bytes first last < <(awk -v framing="$framing" -f "$(dirname "$0")/trace_line_time.awk" "$trace")
awk -v line="$line" -v n="$replies" -v bytes="$bytes" -v first="$first" -v last="$last" -v bits="$bits" -v baud="$baud" 'BEGIN {
    ideal = bytes * bits / baud
    printf "%s: %d replies, %d bytes, ideal %.3f s, elapsed %.3f s, ratio %.3f\n", line, n, bytes, ideal, last - first, ideal / (last - first)
}'
