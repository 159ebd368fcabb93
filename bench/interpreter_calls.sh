#!/bin/sh
# What ybasic::interpreter adds to the engine's own host operations, by
# callgrind: each side runs 1 000 and 11 000 iterations, and the difference
# over 10 000 is the cost of one iteration. Writes results/interpreter_calls.md.
#   bench/interpreter_calls.sh [build folder, default build]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target ybasic_interpreter_calls >/dev/null
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
per_iteration() {
    low=$(instructions "$build/bench/ybasic_interpreter_calls" "$1" "$2" 1000)
    high=$(instructions "$build/bench/ybasic_interpreter_calls" "$1" "$2" 11000)
    echo $(((high - low) / 10000))
}
out=$here/results/interpreter_calls.md
{
    echo "# ybasic::interpreter against the engine"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'); \`bench/interpreter_calls.sh\` on the Release build. Instructions"
    echo "per iteration by callgrind, the difference between 11 000 and 1 000 iterations over 10 000."
    echo
    echo '| What | interpreter | engine | added |'
    echo '|---|---|---|---|'
    for what in call rerun access step function; do
        ours=$(per_iteration interpreter "$what")
        engine=$(per_iteration engine "$what")
        case $what in
            call) label='`call` of an empty subroutine' ;;
            rerun) label='`restart` + `run` of a two-line program' ;;
            access) label='`set` + `get` of a float scalar; `writevar` + `readvar`' ;;
            step) label='`run` to the next line end in step mode, 100-line loop (the outcome gives the line)' ;;
            function) label='a loop iteration calling a host function, `X = F(I)` (`add_function`; `add_float_function`)' ;;
        esac
        echo "| $label | $ours | $engine | $((ours - engine)) |"
    done
    echo
    echo "## The ten host tasks on the interpreter"
    echo
    echo "Code lines without blanks and comments of each program examples/host/task_*.cpp; Lua 5.4's C API"
    echo "takes 374 for the same ten."
    echo
    echo '| Task | lines |'
    echo '|---|---|'
    total=0
    for task in "$here"/../examples/host/task_*.cpp; do
        lines=$(grep -v '^[[:space:]]*$' "$task" | grep -cv '^[[:space:]]*//')
        total=$((total + lines))
        echo "| $(basename "$task" .cpp) | $lines |"
    done
    echo "| all ten | $total |"
} > "$out"
cat "$out"
