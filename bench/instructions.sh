#!/usr/bin/env bash
# Instructions of the console on the benchmark programs, one build against
# another: runs BM1 to BM8 and the strings at N = 20 000, the sieve and the
# matrix product at N = 10, under callgrind, and prints a table of the totals
# with the change in per cent. Usage: bench/instructions.sh BEFORE AFTER
# (two ybasic console binaries). Callgrind counts are repeatable, so this
# tells the cost of a change on a loaded machine where times do not.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/instructions.sh BEFORE AFTER" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
programs=$(cd "$(dirname "$0")/programs" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
total() {
    (cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file="$scratch/out" "$1" "$2.bas" \
        >/dev/null 2>"$scratch/log")
    awk '/Collected/ { print $4 }' "$scratch/log"
}
echo "| Program | before | after | change |"
echo "|---|---|---|---|"
for name in bm1 bm2 bm3 bm4 bm5 bm6 bm7 bm8 sieve strings matmul; do
    count=20000
    case $name in sieve | matmul) count=10 ;; esac
    sed "s/@N@/$count/g" "$programs/$name.bas" > "$scratch/$name.bas"
    a=$(total "$before" "$name")
    b=$(total "$after" "$name")
    awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN { printf "| %s | %.0f | %.0f | %+.2f %% |\n", n, a, b, (b - a) * 100 / a }'
done
