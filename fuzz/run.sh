#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (plus ASan and UBSan) and runs each for a while.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out"
core=(src/core/serial/exchange.cpp src/core/serial/serial_port.cpp src/core/serial/scheduler.cpp
      src/core/serial/line_settings.cpp src/core/protocol/frame.cpp
      src/core/recorder/record_file.cpp src/core/recorder/csv_export.cpp
      src/core/parameters/catalogue.cpp src/core/paramset/par_file.cpp src/core/paramset/transfer_plan.cpp
      src/core/paramset/download_tables.cpp src/core/paramset/set_document.cpp
      src/core/rampsoak/program_set.cpp src/core/rampsoak/program_curve.cpp src/core/menusetup/menu_set.cpp
      src/core/protocol/text_conv.cpp
      src/core/protocol/messages.cpp src/core/traffic/traffic_record.cpp
      src/core/firmware/update_file.cpp src/core/comset/scan_plan.cpp
      src/core/parameters/panel_settings.cpp)
for target in fuzz/*_fuzz.cpp; do
    name=$(basename "$target" .cpp)
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -Isrc/core "$target" "${core[@]}" -o "$out/$name"
    mkdir -p "$out/$name.corpus"
    "$out/$name" -max_total_time="$seconds" -max_len=300 "$out/$name.corpus"
done
