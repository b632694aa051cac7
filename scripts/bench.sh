#!/usr/bin/env bash
# Runs every benchmark program in the given directory in Google Benchmark's console format.
set -euo pipefail
dir=${1:?usage: bench.sh BUILD_DIR/bench}
status=0
for program in "$dir"/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_format=console || status=1
done
exit $status
