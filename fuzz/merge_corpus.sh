#!/usr/bin/env bash
# Folds what longer fuzzing runs found into the committed corpus, keeping it
# small: every target in turn merges (libFuzzer's -merge=1) its working corpus
# and the committed corpus into a new one, which starts from the inputs the
# smoke run seeds with anyway (test fixtures, examples, regressions) so that
# nothing they cover is kept twice; those are taken out again at the end.
# Usage: fuzz/merge_corpus.sh [build folder]  (default build-fuzz, with the
# working corpora in BUILD/corpus-TARGET as fuzz/smoke.sh leaves them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/${1:-build-fuzz}
merged=$build/merged-corpus
base=$build/merge-base
rm -rf "$merged" "$base" && mkdir -p "$merged" "$base"
find tests/programs examples -name '*.bas' -exec cp {} "$base"/ \;
cp fuzz/regressions/* "$base"/
cp "$base"/* "$merged"/
cd "$build"
for target in fuzz_run fuzz_files fuzz_token_reader fuzz_position_report fuzz_stream_codec \
  fuzz_token_cache fuzz_statement_cache; do
  echo "-- $target"
  dirs=("$root/fuzz/corpus")
  [ -d "$build/corpus-$target" ] && dirs+=("$build/corpus-$target")
  "$build/fuzz/$target" -merge=1 -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
    "$merged" "${dirs[@]}" 2>&1 | grep -E "MERGE-OUTER: [0-9]+ new files" || true
done
for f in "$base"/*; do rm -f "$merged/$(basename "$f")"; done
rm -rf "$root/fuzz/corpus" && mkdir -p "$root/fuzz/corpus"
cp "$merged"/* "$root/fuzz/corpus"/
echo "fuzz/corpus: $(ls "$root/fuzz/corpus" | wc -l) files, $(du -sh "$root/fuzz/corpus" | cut -f1)"
