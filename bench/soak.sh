#!/usr/bin/env bash
# Soak run: builds ybasic_soak in build/ (Release) and, with --asan, in
# build-asan/ (AddressSanitizer and LeakSanitizer), runs each with its full
# counts (10 000 load, run and reset cycles over the examples and 10^8
# statements of one program) and writes what they print to results/soak.md.
# Further arguments go to the soak program (--cycles N, --statements N).
set -euo pipefail
cd "$(dirname "$0")/.."
asan=0
if [ "${1:-}" = "--asan" ]; then asan=1; shift; fi
out=bench/results/soak.md
[ -d build ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ybasic_soak >/dev/null
{
  echo "# Soak"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)."
  echo
  echo "## Release build"
  echo
  echo '```text'
  /usr/bin/time -f "wall %e s, max RSS %M KiB" ./build/bench/ybasic_soak "$@" 2>&1
  echo '```'
} > "$out.tmp"
if [ "$asan" = 1 ]; then
  [ -d build-asan ] || CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DYBASIC_SANITIZE=ON >/dev/null
  cmake --build build-asan --target ybasic_soak >/dev/null
  {
    echo
    echo "## AddressSanitizer build, LeakSanitizer on (memory check off)"
    echo
    echo '```text'
    ASAN_OPTIONS=detect_leaks=1 /usr/bin/time -f "wall %e s, max RSS %M KiB" \
      ./build-asan/bench/ybasic_soak "$@" 2>&1
    echo '```'
  } >> "$out.tmp"
fi
mv "$out.tmp" "$out"
cat "$out"
