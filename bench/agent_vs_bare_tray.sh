#!/usr/bin/env bash
# The whole agent against a bare Qt program that shows one tray icon (and changes its
# tooltip every 3 seconds), side by side on a small desktop of their own:
#   1. both in an XEmbed tray (trayer), the one kind of tray Qt's icon and the agent share:
#      resident and proportional memory after start-up, CPU time per minute;
#   2. then a StatusNotifier panel (xfce4-panel) appears, the agent moves into it, and its
#      CPU time per minute is measured again there.
# usage: agent_vs_bare_tray.sh BRISOLO BARETRAY [SECONDS]
set -euo pipefail
brisolo=$(realpath "$1")
bare=$(realpath "$2")
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../scripts/desktop-lib.sh"
kib() { awk -v key="$2:" '$1 == key { print $2 }' "$1"; }
# CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

private_config
bash "$here/../scripts/xfce-panel-config.sh" "$XDG_CONFIG_HOME"
start_xvfb
start_bus

trayer --edge bottom --align left --widthtype request --height 28 >/dev/null 2>&1 &
desktop_pids+=($!)
sleep 1
"$brisolo" >/dev/null 2>&1 &
agent=$!
desktop_pids+=($agent)
"$bare" >/dev/null 2>&1 &
baseline=$!
desktop_pids+=($baseline)
sleep 5  # start-up done, both icons docked and drawn

agent_rss=$(kib /proc/$agent/status VmRSS)
bare_rss=$(kib /proc/$baseline/status VmRSS)
agent_pss=$(kib /proc/$agent/smaps_rollup Pss)
bare_pss=$(kib /proc/$baseline/smaps_rollup Pss)
agent_cpu0=$(cpu_ns $agent)
bare_cpu0=$(cpu_ns $baseline)
sleep "$seconds"
agent_cpu=$(($(cpu_ns $agent) - agent_cpu0))
bare_cpu=$(($(cpu_ns $baseline) - bare_cpu0))

xfce4-panel --disable-wm-check >/dev/null 2>&1 &
desktop_pids+=($!)
waitfor 20 has_owner org.kde.StatusNotifierWatcher
sleep 5  # the agent has registered and the panel has drawn it
sni_cpu0=$(cpu_ns $agent)
sleep "$seconds"
sni_cpu=$(($(cpu_ns $agent) - sni_cpu0))
sni_rss=$(kib /proc/$agent/status VmRSS)

awk -v ar="$agent_rss" -v br="$bare_rss" -v ap="$agent_pss" -v bp="$bare_pss" \
  -v ac="$agent_cpu" -v bc="$bare_cpu" -v sc="$sni_cpu" -v sr="$sni_rss" -v s="$seconds" 'BEGIN {
  am = ac / 1e6 * 60 / s; bm = bc / 1e6 * 60 / s; sm = sc / 1e6 * 60 / s
  printf "%-40s %10s %10s %8s\n", "both in an XEmbed tray (trayer)", "agent", "bare tray", "ratio"
  printf "%-40s %10.1f %10.1f %7.2fx\n", "  resident memory after start (MiB)", ar / 1024, br / 1024, ar / br
  printf "%-40s %10.1f %10.1f %7.2fx\n", "  proportional set size (MiB)", ap / 1024, bp / 1024, ap / bp
  printf "%-40s %10.2f %10.2f %7.2fx\n", "  CPU time per minute (ms)", am, bm, (bm > 0 ? am / bm : 0)
  printf "%-40s %10.2f\n", "agent in xfce4-panel: CPU per minute (ms)", sm
  printf "%-40s %10.1f\n", "agent in xfce4-panel: resident (MiB)", sr / 1024
  printf "(each CPU figure over %d s of refreshing every 3 s)\n", s
}'
