#!/usr/bin/env bash
# The weight of an interpreter: builds ybasic_weight in build/ (Release) and
# runs it for 1, 10, 100 and 1000 interpreters (each with a script of about
# 1 KB loaded and run once) with the default caches and with both caches
# off, and for as many Lua 5.4 states when the Lua headers were found;
# writes the resident memory they add to results/weight.md.
set -euo pipefail
cd "$(dirname "$0")/.."
out=bench/results/weight.md
[ -d build ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ybasic_weight >/dev/null
tool=./build/bench/ybasic_weight
# One run per process, so that each count starts from a fresh heap.
row() {
  local label=$1
  shift
  local line="| $label |"
  for count in 1 10 100 1000; do
    read -r _ n kib bytes < <("$tool" "$1" "$count" "${extra[@]}")
    line="$line $kib | $((kib / n)) |"
  done
  echo "$line"
}
{
  echo "# Weight"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m). Written by \`bench/weight.sh\`."
  echo
  echo "Resident memory added by N interpreters side by side, each with a script of about 1 KB"
  echo "(\`bench/weight.cpp\`: set-up, two small arrays, a loop of 40 rounds calling a subroutine) loaded"
  echo "and run once, in KiB: the total and the share of one. Lua 5.4: N states made by \`lua_newstate\`"
  echo "with the standard libraries opened and the same script in Lua run once."
  echo
  echo "| host | N = 1 | each | N = 10 | each | N = 100 | each | N = 1000 | each |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  extra=()
  row "ybasic::interpreter, default caches" ybasic
  extra=(0 0)
  row "ybasic::interpreter, both caches off" ybasic
  extra=()
  if "$tool" lua 1 >/dev/null 2>&1; then row "Lua 5.4, lua_newstate" lua; fi
  echo
  echo "Before the caches started small and grew with use, the name tables got their buckets"
  echo "as they filled and the engines shared one keyword index (commit 1de826d, the same tool):"
  echo
  echo "| host | N = 1 | each | N = 10 | each | N = 100 | each | N = 1000 | each |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  echo "| ybasic::interpreter, default caches | 2268 | 2268 | 14052 | 1405 | 131452 | 1314 | 1305420 | 1305 |"
} > "$out.tmp"
mv "$out.tmp" "$out"
cat "$out"
