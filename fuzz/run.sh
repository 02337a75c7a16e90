#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (plus ASan and UBSan) and runs each for a while.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out"
core=(src/core/serial/exchange.cpp src/core/serial/serial_port.cpp src/core/serial/scheduler.cpp
      src/core/serial/line_settings.cpp src/core/protocol/frame.cpp src/core/parameters/panel_settings.cpp)
for target in fuzz/*_fuzz.cpp; do
    name=$(basename "$target" .cpp)
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -Isrc/core "$target" "${core[@]}" -o "$out/$name"
    mkdir -p "$out/$name.corpus"
    "$out/$name" -max_total_time="$seconds" -max_len=300 "$out/$name.corpus"
done
