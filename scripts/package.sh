#!/usr/bin/env bash
# Builds the Debian package of korvan, korvan-cli and korvan-sim: build-release/korvan_*.deb.
# Install it with: sudo apt-get install ./build-release/korvan_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release -DKORVAN_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" --target korvan korvan-cli korvan-sim manuals changelog
(cd build-release && cpack -G DEB)
ls -1 build-release/korvan_*.deb
