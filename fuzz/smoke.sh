#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short time on its seed
# corpus (the committed corpus, the regressions, the test fixtures and the
# examples), with the dictionary of keywords. Usage: fuzz/smoke.sh [seconds per target]
# The build folder is build-fuzz unless FUZZ_BUILD_DIR names another (relative to the
# repository).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${FUZZ_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYBASIC_FUZZ=ON \
  -DYBASIC_BUILD_TESTS=OFF >/dev/null
targets=(fuzz_run fuzz_files fuzz_token_reader fuzz_position_report fuzz_stream_codec
  fuzz_token_cache fuzz_statement_cache fuzz_snapshot)
# The language server's target exists where nlohmann-json was found.
if cmake --build "$build" --target help | grep -q '^fuzz_language_server:'; then
  targets+=(fuzz_language_server)
fi
cmake --build "$build" --target "${targets[@]}"
# Absolute paths: fuzz_files works in a folder of its own.
root=$(pwd)
seeds=$root/$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
find tests/programs examples -name '*.bas' -exec cp {} "$seeds"/ \; 2>/dev/null || true
cp fuzz/corpus/* fuzz/regressions/* "$seeds"/ 2>/dev/null || true
cd "$root/$build"
for target in "${targets[@]}"; do
  corpus=$root/$build/corpus-$target
  mkdir -p "$corpus"
  log=$root/$build/$target.log
  echo "-- $target for ${seconds}s (log: $log)"
  # The whole output goes to the log; a failing target's log is printed in full, so the
  # crash report and its stack are never cut.
  if "$root/$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -timeout=30 -dict="$root/fuzz/basic.dict" -artifact_prefix="$root/$build/" \
    -print_final_stats=1 "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 12 "$log"
  else
    status=$?
    cat "$log"
    echo "-- $target failed (exit status $status); its output is above and in $log"
    exit "$status"
  fi
done
