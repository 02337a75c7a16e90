#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang's libFuzzer with ASan and UBSan, build-fuzz/)
# and runs each for SECONDS, from the seed corpus in fuzz/corpus/NAME and what earlier runs found
# (build-fuzz/corpus/NAME), as many at once as there are processors. A crash, leak or sanitizer
# report ends the run with a failure and leaves the input in build-fuzz/.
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
logs=build-fuzz/logs
mkdir -p "$logs"

# One target's run; the fuzzer's own status decides, its full output stays in build-fuzz/logs.
fuzz_one() {
    local name=$1 found=build-fuzz/corpus/$1
    local seeds=()
    mkdir -p "$found"
    [ -d "fuzz/corpus/$name" ] && seeds=("../fuzz/corpus/$name")
    (cd build-fuzz && ./"$name" -max_total_time="$seconds" -max_len=2048 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "../$found" "${seeds[@]}") >"$logs/$name.log" 2>&1
}
# The summary lines of one target's run.
summary() {
    echo "== $1: ${seconds}s"
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==|SUMMARY|INFO: Seed)" \
        "$logs/$1.log" || true
}

declare -A running=()
failed=()
# Waits for one run to end, shows its summary and notes a failure.
reap() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    summary "${running[$pid]}"
    [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
    unset "running[$pid]"
}
for name in "${targets[@]}"; do
    [ ${#running[@]} -lt "$(nproc)" ] || reap
    fuzz_one "$name" &
    running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do reap; done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (full output in $logs)" >&2
    exit 1
fi
