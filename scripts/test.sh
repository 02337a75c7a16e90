#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the core, simulator, shell and
# monitor tests once more under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), and
# the Windows build of the core and korvan-cli (build-win/), which must compile.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --preset default -j"$(nproc)"

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)"

cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j"$(nproc)"
