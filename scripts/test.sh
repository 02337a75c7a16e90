#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then every test program without a GUI
# (core, simulator, shell, monitor, platform, POSIX and end-to-end) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), each fuzz target for a few
# seconds (build-fuzz/), and the Windows build of the core and korvan-cli (build-win/), which must
# compile. Last, the .deb built from build/ is installed and the installed programs are started
# (as root, or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's time on standard error, so that a slow run shows where its time went.
started=$SECONDS
stage() {
  echo "test.sh: $1 done at $((SECONDS - started)) s" >&2
}

scripts/install-deps.sh
stage "dependencies"
scripts/build.sh
stage "build"
ctest --preset default -j"$(nproc)"
stage "tests"

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
stage "sanitizer build"
ctest --preset asan -j"$(nproc)"
stage "sanitizer tests"

# Each fuzz target for a short, fixed time: a reader of outside bytes that crashes or leaks fails
# the run (fuzz/run.sh SECONDS for a longer one).
fuzz/run.sh 15
stage "fuzzing"

cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j"$(nproc)"
stage "Windows build"

scripts/install-check.sh
stage "package check"
