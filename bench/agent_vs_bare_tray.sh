#!/usr/bin/env bash
# The whole agent against a bare Qt program that shows one tray icon (and changes its
# tooltip every 3 seconds), side by side on a small desktop of their own, both pinned to
# the same cores:
#   1. hosted by a StatusNotifierWatcher, the usual desktop: resident and proportional
#      memory after start-up, CPU time per minute. The watcher is bench/benchwatcher: under
#      xfce4-panel Qt's own D-Bus tray icon keeps the bus busy (10 s of CPU a minute), which
#      would say nothing about the agent; the agent alone is measured in xfce4-panel after.
#      Once more with the free memory moving at every refresh (bench/churn), as it does on a
#      busy desktop;
#   2. in an XEmbed tray (trayer) with no watcher, the agent's fallback: the same figures.
# usage: agent_vs_bare_tray.sh BRISOLO BARETRAY [SECONDS]
set -euo pipefail
brisolo=$(realpath "$1")
bare=$(realpath "$2")
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../scripts/desktop-lib.sh"
source "$here/feel-lib.sh"
kib() { awk -v key="$2:" '$1 == key { print $2 }' "$1"; }
# CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

private_config
bash "$here/../scripts/xfce-panel-config.sh" "$XDG_CONFIG_HOME"
start_xvfb
start_bus
out=$desktop_tmp/out && mkdir -p "$out"

# side_by_side TAG: starts both, waits for start-up, measures, ends both.
side_by_side() {
  local tag=$1 agent baseline
  taskset -c "$bench_cpus" "$brisolo" >/dev/null 2>&1 &
  agent=$!
  taskset -c "$bench_cpus" "$bare" >/dev/null 2>&1 &
  baseline=$!
  sleep 5  # start-up done, both icons docked and drawn
  echo "$(kib /proc/$agent/status VmRSS) / 1024" | bc -l >"$out/$tag-agent.rss"
  echo "$(kib /proc/$baseline/status VmRSS) / 1024" | bc -l >"$out/$tag-bare.rss"
  echo "$(kib /proc/$agent/smaps_rollup Pss) / 1024" | bc -l >"$out/$tag-agent.pss"
  echo "$(kib /proc/$baseline/smaps_rollup Pss) / 1024" | bc -l >"$out/$tag-bare.pss"
  local a0 b0
  a0=$(cpu_ns $agent)
  b0=$(cpu_ns $baseline)
  sleep "$seconds"
  echo "($(cpu_ns $agent) - $a0) / 1000000 * 60 / $seconds" | bc -l >"$out/$tag-agent.cpu"
  echo "($(cpu_ns $baseline) - $b0) / 1000000 * 60 / $seconds" | bc -l >"$out/$tag-bare.cpu"
  kill "$agent" "$baseline"
  wait "$agent" "$baseline" 2>/dev/null || true
}

"$(dirname "$bare")/benchwatcher" >"$desktop_tmp/watcher" 2>/dev/null &
watcher=$!
waitfor 10 grep -q ready "$desktop_tmp/watcher"
side_by_side hosted
# The same with the free memory moving by 300 MiB every 3 s, so that the figure changes at
# every refresh: the agent then sends its label's signals each time, the bare program only
# ever sends one.
"$(dirname "$bare")/churn" 300 3000 &
churn=$!
side_by_side changing
kill "$churn"
wait "$churn" 2>/dev/null || true
kill "$watcher"
wait "$watcher" 2>/dev/null || true

# The agent alone in a real panel that draws its icon and figure.
xfce4-panel --disable-wm-check >/dev/null 2>&1 &
panel=$!
panel_line="xfce4-panel took no watcher within 40 s: not measured"
if waitfor 40 has_owner org.kde.StatusNotifierWatcher; then
  taskset -c "$bench_cpus" "$brisolo" >/dev/null 2>&1 &
  agent=$!
  sleep 5
  panel_rss=$(kib /proc/$agent/status VmRSS)
  panel_cpu0=$(cpu_ns $agent)
  sleep "$seconds"
  panel_cpu=$(echo "($(cpu_ns $agent) - $panel_cpu0) / 1000000 * 60 / $seconds" | bc -l)
  panel_line=$(printf "%.1f MiB, %.1f ms CPU a minute" "$(echo "$panel_rss / 1024" | bc -l)" "$panel_cpu")
  kill "$agent"
  wait "$agent" 2>/dev/null || true
fi
kill "$panel"
wait "$panel" 2>/dev/null || true

trayer --edge bottom --align left --widthtype request --height 28 >/dev/null 2>&1 &
desktop_pids+=($!)
sleep 1
side_by_side xembed

echo "agent vs a bare Qt tray program (each CPU figure over $seconds s of refreshing every 3 s):"
echo " hosted by a StatusNotifierWatcher:"
figure "  resident memory after start" MiB "<= 0.6" "$out/hosted-agent.rss" "$out/hosted-bare.rss"
figure "  proportional memory after start" MiB "<= 0.6" "$out/hosted-agent.pss" "$out/hosted-bare.pss"
figure "  CPU time per minute" ms "<= 1.0" "$out/hosted-agent.cpu" "$out/hosted-bare.cpu"
figure "  CPU per minute, figure changing each time" ms "<= 1.0" "$out/changing-agent.cpu" "$out/changing-bare.cpu"
printf "  %-42s %s\n" "the agent alone in xfce4-panel:" "$panel_line"
echo " no watcher, in an XEmbed tray (trayer); the fallback, before: 1.01x, 1.06x, 0.87x:"
figure "  resident memory after start" MiB "<= 1.05" "$out/xembed-agent.rss" "$out/xembed-bare.rss"
figure "  proportional memory after start" MiB "<= 1.1" "$out/xembed-agent.pss" "$out/xembed-bare.pss"
figure "  CPU time per minute" ms "<= 1.0" "$out/xembed-agent.cpu" "$out/xembed-bare.cpu"
