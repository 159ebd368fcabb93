#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short time on its seed
# corpus (the test fixtures and examples). Usage: fuzz/smoke.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYBASIC_FUZZ=ON \
  -DYBASIC_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_run fuzz_token_reader fuzz_position_report
seeds=build-fuzz/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
find tests/programs examples fuzz/regressions -name '*.bas' -exec cp {} "$seeds"/ \; 2>/dev/null || true
for target in fuzz_run fuzz_token_reader fuzz_position_report; do
  corpus=build-fuzz/corpus-$target
  mkdir -p "$corpus"
  echo "-- $target for ${seconds}s"
  ./build-fuzz/fuzz/$target -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 "$corpus" "$seeds" 2>&1 | tail -n 12
done
