#!/usr/bin/env bash
# Instructions per round of host access, ybasic against Lua 5.4: builds
# ybasic_host_access in build/ (Release), runs each side under callgrind at two
# counts and divides the difference of the totals by the difference of the
# counts, so start-up cancels. Writes results/host_access.md.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ybasic_host_access >/dev/null
program=./build/bench/ybasic_host_access
low=2000
high=22000
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
total() {
    valgrind --tool=callgrind --callgrind-out-file="$scratch/out" "$program" "$1" "$2" \
        >/dev/null 2>"$scratch/log"
    awk '/Collected/ { print $4 }' "$scratch/log"
}
per_round() {
    local a b
    a=$(total "$1" "$2")
    b=$(total "$1" "$3")
    echo $(((b - a) / ($3 - $2)))
}
ybasic=$(per_round ybasic $low $high)
lua=$(per_round lua $low $high)
location=$(per_round location 20 220)
locate=$(per_round locate 20 220)
ratio=$(awk -v y="$ybasic" -v l="$lua" 'BEGIN { printf "%.2f", y / l }')
# Arrays: rounds of 10 000 elements, so per element is per round / 10 000.
per_element() {
    awk -v r="$(per_round "$1" 2 12)" 'BEGIN { printf "%.1f", r / 10000 }'
}
array_bulk=$(per_element array_bulk)
array_read=$(per_element array_read)
array_element=$(per_element array_element)
array_text=$(per_element array_text)
lua_array=$(per_element lua_array)
array_ratio=$(awk -v y="$array_bulk" -v l="$lua_array" 'BEGIN { printf "%.2f", y / l }')
{
    echo "# Host access"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'), callgrind instructions per round (the difference of"
    echo "two runs of $low and $high rounds, over $((high - low)))."
    echo
    echo "| Round | ybasic | Lua 5.4 | ybasic / Lua | target |"
    echo "|---|---|---|---|---|"
    echo "| scalar \`writevar\` + \`readvar\` / \`lua_setglobal\` + \`lua_getglobal\` | $ybasic | $lua | $ratio | at most 2 |"
    echo
    echo "At line 100 000 of a program of 100 000 lines (about 1.1 MB), per round of \`location()\` and"
    echo "the position report (the difference of runs of 20 and 220 rounds):"
    echo
    echo "| Through | instructions per round |"
    echo "|---|---|"
    echo "| the engine's line table (\`location()\`, \`position_report(current, before, after)\`) | $location |"
    echo "| the free functions, which read from the start of the text (\`locate\`, \`position_report(stream, ...)\`) | $locate |"
    echo
    echo "Arrays: instructions per element of 10 000 floats into \`DIM A(10000)\` through"
    echo "\`ybasic::interpreter\`, against \`lua_pushnumber\` + \`lua_rawseti\` into a Lua table (the"
    echo "difference of runs of 2 and 12 rounds, over 100 000 elements):"
    echo
    echo "| Way | instructions per element | / \`lua_rawseti\` | target |"
    echo "|---|---|---|---|"
    echo "| \`set_array(\"A\", values, 10000)\` | $array_bulk | $array_ratio | at most 2 |"
    echo "| \`get_array(\"A\", values, 10000)\` | $array_read | | |"
    echo "| \`set(\"A\", {i}, value)\` | $array_element | | |"
    echo "| \`set(\"A(i)\", value)\` (the text parsed) | $array_text | | |"
    echo "| Lua 5.4 \`lua_pushnumber\` + \`lua_rawseti\` | $lua_array | 1 | |"
} > bench/results/host_access.md
cat bench/results/host_access.md
