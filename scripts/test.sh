#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then every test program without a GUI
# (core, simulator, shell, monitor, platform, POSIX and end-to-end) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), each fuzz target for a few
# seconds (build-fuzz/), and the Windows build of the core and korvan-cli (build-win/), which must
# compile and pack into its ZIP. Last, the .deb built from build/ is installed and the installed programs are started
# (as root, or with sudo).
#
# The tests spend most of their time waiting on lines, timers and child programs, so the next
# build runs beside them at a lower priority and uses the processors they leave idle. A build's
# output is shown when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's time on standard error, so that a slow run shows where its time went.
started=$SECONDS
stage() {
  echo "test.sh: $1 done at $((SECONDS - started)) s" >&2
}

logs=$(mktemp -d)
declare -A beside_pid=()
# beside NAME COMMAND...: starts COMMAND in the background, niced, its output kept for later.
beside() {
  local name=$1
  shift
  ( renice -n 10 -p "$BASHPID" >/dev/null; "$@" ) >"$logs/$name.log" 2>&1 &
  beside_pid[$name]=$!
}
# finish NAME: waits for what `beside` started, shows its output, and fails the run with it.
finish() {
  local name=$1 status=0
  wait "${beside_pid[$name]}" || status=$?
  cat "$logs/$name.log"
  if [ "$status" -ne 0 ]; then
    echo "test.sh: $name failed with status $status" >&2
    exit "$status"
  fi
}
trap 'jobs -p | xargs -r kill 2>/dev/null; rm -rf "$logs"' EXIT

build_preset() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$(nproc)"
}
# The Windows ZIP as cpack makes it from build-win/: korvan-cli.exe must be in it.
windows_zip() {
  (cd build-win && cpack >/dev/null) &&
    cmake -E tar tf build-win/korvan-*-windows-x86_64.zip | grep '/bin/korvan-cli\.exe$' >/dev/null
}
windows_and_fuzz_builds() {
  build_preset windows-cross && windows_zip && build_preset fuzz
}

scripts/install-deps.sh
stage "dependencies"
scripts/build.sh
stage "build"

beside sanitizer_build build_preset asan
ctest --preset default -j"$(nproc)"
stage "tests"
finish sanitizer_build
stage "sanitizer build"

beside windows_and_fuzz_builds windows_and_fuzz_builds
ctest --preset asan -j"$(nproc)"
stage "sanitizer tests"
finish windows_and_fuzz_builds
stage "Windows and fuzz builds"

# Each fuzz target for a short, fixed time: a reader of outside bytes that crashes or leaks fails
# the run (fuzz/run.sh SECONDS for a longer one).
fuzz/run.sh 15
stage "fuzzing"

scripts/install-check.sh
stage "package check"
