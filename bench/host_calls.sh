#!/bin/sh
# Instructions per host call into a script, ybasic against Lua 5.4, by
# callgrind: each side runs 1 000 and 11 000 iterations, and the difference
# over 10 000 is the cost of one iteration (start-up and loading cancel). The
# last two rows are loops of the program itself calling a host function and
# the built-in ABS (Lua: a C function and math.abs). Last, the cost of one
# call with its argument evaluated already, with no loop around it.
#   bench/host_calls.sh [build folder, default build]
# Needs valgrind, a C++ compiler and liblua5.4-dev; builds the ybasic side's
# target ybasic_host_calls in the build folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target ybasic_host_calls >/dev/null
c++ -O2 -std=c++17 -o "$work/host_calls_lua" "$here/host_calls_lua.cpp" $(pkg-config --cflags --libs lua5.4)
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
per_iteration() {
    low=$(instructions "$@" 1000)
    high=$(instructions "$@" 11000)
    echo $(((high - low) / 10000))
}
printf '| What | ybasic | Lua 5.4 | ybasic / Lua |\n|---|---|---|---|\n'
for what in call rerun function builtin; do
    ours=$(per_iteration "$build/bench/ybasic_host_calls" "$what")
    lua=$(per_iteration "$work/host_calls_lua" "$what")
    case $what in
        call) label='`call` of an empty subroutine; `lua_getglobal` + `lua_pcall` of an empty function' ;;
        rerun) label='`restart` + `run` of a two-line program; `lua_pcall` of a two-line chunk' ;;
        function) label='a loop iteration calling a host function, `X = F(I)` (`ybasic::interpreter::add_function`; a C function)' ;;
        builtin) label='a loop iteration calling the built-in, `X = ABS(I)` (`math.abs`)' ;;
    esac
    ratio=$(awk "BEGIN { printf \"%.2f\", $ours / $lua }")
    printf '| %s | %s | %s | %s |\n' "$label" "$ours" "$lua" "$ratio"
done
reload=$(per_iteration "$build/bench/ybasic_host_calls" reload)
printf '\nThe same program run by reset + load + run, as before restart: %s instructions.\n' "$reload"
numbers=$(per_iteration "$build/bench/ybasic_host_calls" numbers)
printf 'One call of a host function with an evaluated argument (call_with_numbers, as a compiled statement calls it): %s instructions.\n' "$numbers"
