#!/bin/sh
# The console as a script interpreter: a BASIC file with the line
# "#!/usr/bin/env -S ybasic -q" and the executable bit runs by its own name
# (arguments after "--" reach ARG$), and a program read from a pipe or by
# process substitution runs.
#   check_console_scripts.sh CONSOLE_DIR WORK_DIR
set -eu
console_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
PATH="$console_dir:$PATH"
export PATH

script="$work/greet"
printf '#!/usr/bin/env -S ybasic -q\nPRINT "hello "; ARG$(1)\n' > "$script"
chmod +x "$script"
out=$("$script" -- world)
[ "$out" = "hello world" ] || { echo "the script printed '$out'" >&2; exit 1; }

printf '#!/usr/bin/env -S ybasic -q\nPRINT 1 / 0\n' > "$work/fails"
chmod +x "$work/fails"
status=0
"$work/fails" 2> "$work/fails.err" > "$work/fails.out" || status=$?
[ "$status" -eq 1 ] || { echo "the failing script exited with $status" >&2; exit 1; }
[ ! -s "$work/fails.out" ] || { echo "the failing script wrote to the standard output" >&2; exit 1; }
grep -q "^$work/fails:2:9: error 1: Divide by zero\$" "$work/fails.err" ||
  { echo "no diagnostic: $(cat "$work/fails.err")" >&2; exit 1; }

out=$(printf 'PRINT "from a pipe"\n' | ybasic -q /dev/stdin)
[ "$out" = "from a pipe" ] || { echo "the pipe's program printed '$out'" >&2; exit 1; }
if command -v bash >/dev/null 2>&1; then
  out=$(bash -c 'ybasic -q <(printf "PRINT 6 * 7\n")')
  [ "$out" = "42" ] || { echo "process substitution printed '$out'" >&2; exit 1; }
fi
echo "scripts and pipes run"
