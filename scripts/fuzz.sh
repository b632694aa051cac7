#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build for a number of seconds, a few at a time.
# Each keeps its corpus under the build folder (started from the seeds and the kept
# regressions), crashes go to artifacts/, and a summary line per harness ends the run.
# Usage: fuzz.sh BUILD_DIR SECONDS JOBS [HARNESS...]   (no harness named: all of them)
set -euo pipefail

build=$1
seconds=${2:-60}
jobs=${3:-4}
shift $(($# < 3 ? $# : 3))
source_dir=$(cd "$(dirname "$0")/.." && pwd)

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] && harnesses+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi
[ ${#harnesses[@]} -gt 0 ] || { echo "fuzz: no harnesses in $build/fuzz" >&2; exit 1; }

run_one() {
  local name=$1
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  local inputs=("$corpus")
  for kept in "$source_dir/fuzz/seeds/$name" "$source_dir/fuzz/regressions/$name"; do
    [ -d "$kept" ] && inputs+=("$kept")
  done
  # -timeout and -rss_limit_mb make a hang or a memory blow-up a finding too.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" \
    "${inputs[@]}" \
    >"$build/logs/$name.log" 2>&1 || true
}
export -f run_one
export build seconds source_dir

printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

found=0
printf '%-16s %12s %14s %8s  %s\n' harness exec/s executions corpus result
for name in "${harnesses[@]}"; do
  log="$build/logs/$name.log"
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  units=$(find "$build/corpus/$name" -type f | wc -l)
  if grep -q -e '^==[0-9]*==ERROR' -e '^SUMMARY:' -e 'Test unit written to .*/\(crash\|leak\|timeout\|oom\)-' "$log"; then
    result="FOUND (see $log)"
    found=1
  elif grep -q 'Test unit written to .*/slow-unit-' "$log"; then
    # A unit over 10 s: a finding only if it is slow again when run alone.
    result="slow unit (run it alone: $build/fuzz/fuzz_$name $build/artifacts/$name/slow-unit-*)"
  else
    result=nothing
  fi
  printf '%-16s %12s %14s %8s  %s\n' "$name" "${rate:-?}" "${runs:-?}" "$units" "$result"
done
exit $found
