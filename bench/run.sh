#!/bin/sh
# Runs the benchmark suite; every option goes to run.py (see bench/README.md).
exec python3 "$(dirname "$0")/run.py" "$@"
