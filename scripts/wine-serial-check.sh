#!/usr/bin/env bash
# By hand, not in CI: the Windows build under Wine. Runs the core and event loop tests, then korvan-cli.exe
# against korvan-sim on a pseudo-terminal that Wine sees as COM5. Needs wine (apt-get install
# wine64 wine), build/korvan-sim and build-win/ (cmake --preset windows-cross).
#
# A Linux pseudo-terminal refuses a change of data bits or parity alone (tcsetattr EINVAL, which
# Wine reports as "cannot set the line settings"); it takes one together with a baud rate
# change. So the requests below alternate between two baud rates.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
prefix=${WINEPREFIX:-$HOME/.wine}

wine build-win/core_tests.exe --gtest_brief=1
wine build-win/win32_tests.exe --gtest_brief=1

sim_out=$(mktemp)
build/korvan-sim --pty --line 9600,7,E,1,ASCII --controller rx2@1 --controller rx7@4:19200,8,N,1,RTU >"$sim_out" &
sim_pid=$!
# Wine's server holds the pseudo-terminal as its terminal; it ends (a few seconds after the last
# program) before the simulator closes the pseudo-terminal, or the hang-up makes it dump its state.
trap 'wineserver -w; kill $sim_pid 2>/dev/null; rm -f "$sim_out"' EXIT
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
mkdir -p "$prefix/dosdevices"
ln -sfn "$pty" "$prefix/dosdevices/com5"
echo "COM5 -> $pty"

cli=(wine build-win/korvan-cli.exe)
"${cli[@]}" request --device COM5 --line 9600,7,E,1,ASCII --addr 01 --kind 0 --reg 4700 --len 2
"${cli[@]}" request --device COM5 --line 19200,8,N,1,RTU --addr 04 --kind 0 --reg 4700 --len 2
KORVAN_PORTS="COM3=COM5" "${cli[@]}" monitor --com 3 --line 9600,7,E,1,ASCII --station 1 --count 3
if "${cli[@]}" request --device COM5 --line 19200,8,N,1,RTU --addr 09 --kind 0 --reg 4700 --len 2; then
  echo "address 9 answered, but no controller has it" >&2
  exit 1
fi
echo "korvan-cli.exe under Wine: replies in ASCII and RTU, a time-out where nobody answers"
