#!/usr/bin/env bash
# Installs what is missing, builds, and starts korvan. With no arguments it runs on the demo line
# (simulated controllers, no hardware needed); any arguments go to korvan instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--demo)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting korvan under a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/korvan "${args[@]}"
fi
exec build/korvan "${args[@]}"
