#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang's libFuzzer with ASan and UBSan, build-fuzz/)
# and runs each for SECONDS, from the seed corpus in fuzz/corpus/NAME and what earlier runs found
# (build-fuzz/corpus/NAME). A crash, leak or sanitizer report ends the run with a failure and
# leaves the input in build-fuzz/.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for name in "${targets[@]}"; do
    found=build-fuzz/corpus/$name
    mkdir -p "$found"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    echo "== $name: ${seconds}s"
    # The fuzzer's own status decides; the filter only keeps the summary lines.
    (cd build-fuzz && set +o pipefail &&
     ./"$name" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "../$found" "${seeds[@]/#/../}" 2>&1 |
        grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==|SUMMARY|INFO: Seed)";
     exit "${PIPESTATUS[0]}")
done
