#!/usr/bin/env bash
# How long the desktop program takes from its start to its first window on the screen, beside a
# Qt Widgets window that only says hello, on a bare X server.
#
#   bench/first_window.sh BUILD_DIR [ROUNDS]
#
# BUILD_DIR holds korvan and hello_window (configured with KORVAN_BUILD_GUI=ON). Needs Xvfb and
# xwininfo. Each round starts the program and polls every 2 ms until its window is viewable (at
# most 20 s), then ends it; the two programs take turns. Prints the median of each in seconds and
# their ratio.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [ROUNDS]}
rounds=${2:-11}
display=:${KORVAN_BENCH_DISPLAY:-58}
work=$(mktemp -d)
xvfb_pid=

cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The default settings word with COM1 present, so that no settings dialog opens.
printf 292 > "$work/SETRX.\$\$\$"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
sleep 1

DISPLAY=$display /usr/bin/python3 - "$build" "$rounds" "$work" <<'PY'
import statistics, subprocess, sys, time

build, rounds, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
programs = {
    "korvan": ([f"{build}/korvan", "--demo", "--settings-dir", work], "Korvan"),
    "hello_window": ([f"{build}/hello_window"], "hello window"),
}

def viewable(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}' in line:
            wid = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                return True
    return False

def first_window(command, title):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < 20:
            if viewable(title):
                return time.monotonic() - start
            time.sleep(0.002)
        raise SystemExit(f"{command[0]}: no window within 20 s")
    finally:
        child.terminate()
        child.wait()

times = {name: [] for name in programs}
for _ in range(rounds):
    for name, (command, title) in programs.items():
        times[name].append(first_window(command, title))
median = {name: statistics.median(t) for name, t in times.items()}
for name, t in times.items():
    print(f"{name}: median {median[name]:.3f} s (min {min(t):.3f}, max {max(t):.3f}, {len(t)} rounds)")
print(f"ratio korvan / hello_window: {median['korvan'] / median['hello_window']:.2f}")
PY
