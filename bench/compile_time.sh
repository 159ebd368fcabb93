#!/usr/bin/env bash
# What including a public header costs a host: the CPU time (user + system,
# best of a number of runs, since the machine may be shared) of a translation
# unit that only includes it, compiled with -fsyntax-only by g++ and clang++,
# and the lines it preprocesses to. Writes results/compile_time.md.
# Usage: bench/compile_time.sh [RUNS]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
out=bench/results/compile_time.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best_time() {  # compiler, source: the least user + system seconds of $runs runs
  local best=999 t
  for _ in $(seq "$runs"); do
    t=$( { /usr/bin/time -f "%U %S" "$1" -std=c++17 -fsyntax-only -Iinclude "$2"; } 2>&1 | awk '{ printf "%.2f", $1 + $2 }')
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best"
}

{
  echo "# Compile time of the public headers"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)."
  echo "A translation unit holding only the include, \`-std=c++17 -fsyntax-only\`; CPU seconds"
  echo "(user + system), the best of $runs runs. Target for \`<ybasic/interpreter.h>\`: at most 0.25 s."
  echo
  echo "| Header | g++ $(g++ -dumpversion) | clang++ $(clang++ -dumpversion) | preprocessed lines (g++) |"
  echo "|---|---|---|---|"
  for header in ybasic/interpreter.h ybasic/ybasic.h; do
    source="$work/$(basename "$header" .h).cpp"
    echo "#include <$header>" > "$source"
    lines=$(g++ -std=c++17 -E -Iinclude "$source" | wc -l)
    echo "| \`<$header>\` | $(best_time g++ "$source") s | $(best_time clang++ "$source") s | $lines |"
  done
} > "$out"
cat "$out"
