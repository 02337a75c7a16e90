#!/usr/bin/env bash
# korvan-cli beside third-party masters on the same simulated line: mbpoll (libmodbus, RTU) and
# modbus-serial on Node (RTU and ASCII), each polling korvan-sim on a pseudo-terminal with line
# timing on (a reply leaves one character time per byte, the request reaches the controller only
# when it would have ended on the wire) and no reply latency. The masters take turns, ROUNDS
# times per case; each number is the median.
#
#   bench/peers.sh BUILD_DIR [SECONDS] [ROUNDS]
#
# Prints, per line: the ratio of the ideal line time of the bytes exchanged to the elapsed time
# (1.00: the line never idles), for korvan-cli also against the line plus the silences RTU
# demands (3.5 characters before each request); then CPU seconds per 1000 requests and system
# calls per request at RTU 9600. Needs mbpoll, strace, node and npm (modbus-serial is installed
# once into BUILD_DIR/bench-peers).
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [SECONDS] [ROUNDS]}" && pwd)
seconds=${2:-5}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
for tool in mbpoll strace node npm; do
    command -v "$tool" >/dev/null || { echo "peers.sh: needs $tool" >&2; exit 2; }
done

peers=$build/bench-peers
mkdir -p "$peers"
cp "$here/peers/package.json" "$here/peers/master.js" "$peers/"
[ -d "$peers/node_modules/modbus-serial" ] || (cd "$peers" && npm install --no-audit --no-fund >/dev/null 2>&1)

work=$(mktemp -d)
sim=
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# start_sim LINE ADDR...: simulated RX2 controllers at the addresses; sets pty.
start_sim() {
    local line=$1 controllers=()
    shift
    for a in "$@"; do controllers+=(--controller "rx2@$a"); done
    "$build/korvan-sim" --pty --line-timing --latency-ms 0 --line "$line" "${controllers[@]}" >"$work/sim.out" &
    sim=$!
    for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
    pty=$(head -n1 "$work/sim.out")
}
stop_sim() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; sim=; }

# measured OUT CMD...: runs CMD (its output to OUT), prints its CPU seconds.
measured() {
    local out=$1
    shift
    # Before and after: the interpreter may have been started by a wrapper whose own children
    # count among its children already.
    python3 -c 'import resource, subprocess, sys
def used():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
before = used()
with open(sys.argv[1], "w") as out:
    subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)
print("%f" % (used() - before))' "$out" "$@"
}

# Each runner: RUNNER LINE ADDRS [OPTIONS] -> "ratio gapped_ratio cpu_per_1000 requests"
# (gapped_ratio: korvan-cli only, "-" for the others).
korvan_run() {
    local line=$1 addrs=$2 stations=() cpu
    shift 2
    IFS=, read -r baud data parity stop framing <<<"$line"
    for a in ${addrs//,/ }; do stations+=(--station "$a"); done
    cpu=$(measured "$work/k.out" "$build/korvan-cli" monitor --device "$pty" --line "$line" "${stations[@]}" \
        --seconds "$seconds" --trace "$work/k.trace" "$@")
    read -r exchanges bytes first last < <(awk -v framing="$framing" -f "$here/trace_line_time.awk" "$work/k.trace")
    awk -v n="$exchanges" -v bytes="$bytes" -v t="$(awk -v a="$first" -v b="$last" 'BEGIN { print b - a }')" \
        -v bits="$(bits "$line")" -v baud="$baud" -v framing="$framing" -v cpu="$cpu" 'BEGIN {
        ideal = bytes * bits / baud
        gaps = framing == "RTU" ? n * 3.5 * bits / baud : 0
        printf "%.3f %.3f %.3f %d\n", ideal / t, (ideal + gaps) / t, cpu * 1000 / n, n }'
}

mbpoll_run() {
    local line=$1 addrs=$2 cpu polls mbparity
    IFS=, read -r baud data parity stop framing <<<"$line"
    case $parity in N) mbparity=none ;; E) mbparity=even ;; O) mbparity=odd ;; esac
    cpu=$(measured "$work/m.out" timeout -s INT "$seconds" mbpoll -m rtu -b "$baud" -d "$data" -s "$stop" \
        -P "$mbparity" -a "${addrs//,/,}" -r 18178 -c 2 -l 10 -o 1 "$pty")
    polls=$(grep -c '^\[18178\]' "$work/m.out" || true)
    # A read of two registers: 8 bytes out, 9 back.
    awk -v n="$polls" -v bits="$(bits "$line")" -v baud="$baud" -v t="$seconds" -v cpu="$cpu" 'BEGIN {
        if (n == 0) { print "nan - nan 0"; exit }
        printf "%.3f - %.3f %d\n", n * 17 * bits / baud / t, cpu * 1000 / n, n }'
}

node_run() {
    local line=$1 addrs=$2 cpu nodeparity
    IFS=, read -r baud data parity stop framing <<<"$line"
    case $parity in N) nodeparity=none ;; E) nodeparity=even ;; O) nodeparity=odd ;; esac
    cpu=$(measured "$work/n.out" node "$peers/master.js" "$pty" "$baud" "$nodeparity" "$data" "$framing" "$seconds" "$addrs")
    # A read of two registers: RTU 8 + 9 bytes; ASCII 17 + 19 characters.
    python3 -c 'import json, sys
r = json.load(open(sys.argv[1])); bits, baud, cpu = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
per = 17 if sys.argv[5] == "RTU" else 36
n = r["requests"]
print("%.3f - %.3f %d" % (n * per * bits / baud / r["elapsed"], cpu * 1000 / n, n) if n else "nan - nan 0")' \
        "$work/n.out" "$(bits "$line")" "$baud" "$cpu" "$framing"
}

bits() {
    local baud data parity stop framing
    IFS=, read -r baud data parity stop framing <<<"$1"
    if [ "$parity" = N ]; then echo $((1 + data + stop)); else echo $((2 + data + stop)); fi
}
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# case LABEL LINE ADDRS KORVAN_OPTIONS...: one row of the table.
row() {
    local label=$1 line=$2 addrs=$3 k=() kg=() m=() n=() r
    shift 3
    IFS=, read -r _ _ _ _ framing <<<"$line"
    start_sim "$line" ${addrs//,/ }
    for _ in $(seq "$rounds"); do
        r=$(korvan_run "$line" "$addrs" "$@"); k+=("$(cut -d' ' -f1 <<<"$r")"); kg+=("$(cut -d' ' -f2 <<<"$r")")
        if [ "$framing" = RTU ]; then r=$(mbpoll_run "$line" "$addrs"); m+=("${r%% *}"); fi
        r=$(node_run "$line" "$addrs"); n+=("${r%% *}")
    done
    stop_sim
    local km kgm mm=- nm
    km=$(printf '%s\n' "${k[@]}" | median)
    kgm=$(printf '%s\n' "${kg[@]}" | median)
    [ ${#m[@]} -gt 0 ] && mm=$(printf '%s\n' "${m[@]}" | median)
    nm=$(printf '%s\n' "${n[@]}" | median)
    printf '| %-42s | %6.2f | %8s | %6s | %6.2f |\n' "$label" "$km" "$kgm" "$mm" "$nm"
}

echo "ratio = ideal line time of the bytes exchanged / elapsed; $rounds rounds of ${seconds} s, medians"
printf '| %-42s | %6s | %8s | %6s | %6s |\n' "line" "korvan" "k+gaps" "mbpoll" "node"
row "RTU 9600 8E1, one station" 9600,8,E,1,RTU 1
row "RTU 19200 8E1" 19200,8,E,1,RTU 1
row "RTU 38400 8E1" 38400,8,E,1,RTU 1
row "RTU 115200 8E1" 115200,8,E,1,RTU 1
row "ASCII 9600 7E1" 9600,7,E,1,ASCII 1
row "ASCII 38400 7E1" 38400,7,E,1,ASCII 1
row "RTU 38400 8E1, four stations, --rtu-pause 0" 38400,8,E,1,RTU 1,2,3,4 --rtu-pause 0
row "RTU 38400 8E1, four stations, default pause" 38400,8,E,1,RTU 1,2,3,4

# CPU and system calls per request at RTU 9600, one station.
line=9600,8,E,1,RTU
start_sim "$line" 1
kc=() mc=() nc=()
for _ in $(seq "$rounds"); do
    r=$(korvan_run "$line" 1); kc+=("$(cut -d' ' -f3 <<<"$r")")
    r=$(mbpoll_run "$line" 1); mc+=("$(cut -d' ' -f3 <<<"$r")")
    r=$(node_run "$line" 1); nc+=("$(cut -d' ' -f3 <<<"$r")")
done
printf '| %-42s | %6.3f | %8s | %6.3f | %6.3f |\n' "CPU s per 1000 requests, RTU 9600" \
    "$(printf '%s\n' "${kc[@]}" | median)" - "$(printf '%s\n' "${mc[@]}" | median)" "$(printf '%s\n' "${nc[@]}" | median)"

# strace -c's last line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
calls() { awk '$NF == "total" { print $4 }' "$1"; }
strace -f -c -o "$work/k.strace" "$build/korvan-cli" monitor --device "$pty" --line "$line" --station 1 \
    --seconds "$seconds" --trace "$work/k.trace" >/dev/null 2>&1
kn=$(awk -v framing=RTU -f "$here/trace_line_time.awk" "$work/k.trace" | cut -d' ' -f1)
strace -f -c -o "$work/m.strace" timeout -s INT "$seconds" mbpoll -m rtu -b 9600 -d 8 -s 1 -P even -a 1 -r 18178 -c 2 \
    -l 10 -o 1 "$pty" >"$work/m.out" 2>/dev/null || true
mn=$(grep -c '^\[18178\]' "$work/m.out" || true)
strace -f -c -o "$work/n.strace" node "$peers/master.js" "$pty" 9600 even 8 RTU "$seconds" 1 >"$work/n.out" 2>/dev/null
nn=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["requests"])' "$work/n.out")
stop_sim
awk -v k="$(calls "$work/k.strace")" -v kn="$kn" -v m="$(calls "$work/m.strace")" -v mn="$mn" \
    -v n="$(calls "$work/n.strace")" -v nn="$nn" 'BEGIN {
    printf "| %-42s | %6.1f | %8s | %6.1f | %6.1f |\n", "system calls per request, RTU 9600", k / kn, "-", m / mn, n / nn }'
