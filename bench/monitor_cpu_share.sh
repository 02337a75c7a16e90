#!/usr/bin/env bash
# CPU share and resident memory of `korvan --demo` while its monitor window polls four stations
# (addresses 1..4 of the demo line: RX1, RX2, RX5, RX7), on a bare X server. 90 rounds of 20 s
# make the half-hour soak of its memory.
#
#   bench/monitor_cpu_share.sh BUILD_DIR [ROUNDS] [SECONDS] [trend]
#
# With "trend" the monitor shows the trend graph (检视 > 量测值纪录图形) in place of the parameter
# panel while it is measured.
# BUILD_DIR holds korvan (configured with KORVAN_BUILD_GUI=ON). Needs Xvfb, xdotool and
# ImageMagick's import. Prints the share of one CPU used by korvan and by Xvfb in each of ROUNDS
# (default 5) windows of SECONDS (default 20), then their medians, and leaves a screenshot of the
# monitor at the end in the work folder, to check that all four stations were still connected.
# The click on the main window's toolbar goes to its place on a 1280x800 screen.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [ROUNDS] [SECONDS]}
rounds=${2:-5}
seconds=${3:-20}
view=${4:-}
display=:${KORVAN_BENCH_DISPLAY:-57}
work=$(mktemp -d)
xvfb_pid=
korvan_pid=

cleanup() {
    [[ -n $korvan_pid ]] && kill "$korvan_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

# The default settings word with COM1 present (9600,7,E,1,ASCII on COM1), so that no settings
# dialog opens.
printf 292 > "$work/SETRX.\$\$\$"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
sleep 1
DISPLAY=$display "$build/korvan" --demo --settings-dir "$work" >"$work/korvan.log" 2>&1 &
korvan_pid=$!
sleep 3

export DISPLAY=$display
xdotool mousemove 290 48 click 1   # toolbar: 监控程序
sleep 2
# With --demo the four stations start at addresses 1 to 4; Ctrl+F1..F4 connect them wherever
# the station views are.
for i in 1 2 3 4; do
    xdotool key "ctrl+F$i"
    sleep 0.3
done
sleep 5   # identification and the first parameter steps
if [[ $view == trend ]]; then
    xdotool mousemove 103 9 click 1   # 检视
    sleep 1
    xdotool mousemove 150 55 click 1  # 量测值纪录图形
    sleep 2
fi

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
shares=()
for ((r = 0; r < rounds; ++r)); do
    k0=$(cpu "$korvan_pid"); x0=$(cpu "$xvfb_pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    k1=$(cpu "$korvan_pid"); x1=$(cpu "$xvfb_pid"); t1=$(date +%s.%N)
    line=$(python3 -c "print('%.2f %.2f' % (100*($k1-$k0)/$ticks/($t1-$t0), 100*($x1-$x0)/$ticks/($t1-$t0)))")
    echo "round $((r + 1)): korvan ${line% *}%  Xvfb ${line#* }%  korvan RSS $(rss "$korvan_pid") kB"
    shares+=("$line")
done
printf '%s\n' "${shares[@]}" | python3 -c "
import statistics, sys
rows = [tuple(map(float, l.split())) for l in sys.stdin if l.strip()]
print('median: korvan %.2f%%  Xvfb %.2f%%' % (statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)))"
import -window root "$work/monitor.png"
echo "screenshot: $work/monitor.png"
