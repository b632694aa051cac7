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
# Whole programs measured against each other, by the scripts under bench/.
root=$(cd "$(dirname "$0")/.." && pwd)
echo "== window_vs_bare_quick"
bash "$root/bench/window_vs_bare_quick.sh" "$dir/.." || status=1
echo "== scans_vs_ps"
bash "$root/bench/scans_vs_ps.sh" "$dir/.." || status=1
echo "== agent_vs_bare_tray"
bash "$root/bench/agent_vs_bare_tray.sh" "$dir/../main/shell/brisolo" "$dir/baretray" || status=1
echo "== agent_under_flood"
bash "$root/bench/agent_under_flood.sh" "$dir/../main/shell/brisolo" "$dir/busflood" || status=1
exit $status
