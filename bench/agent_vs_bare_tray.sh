#!/usr/bin/env bash
# The whole agent against a bare Qt program that shows one tray icon (and changes its
# tooltip every 3 seconds), both on the same small desktop with a StatusNotifier panel:
# resident and proportional memory after start-up, and CPU time per minute of refreshing.
# usage: agent_vs_bare_tray.sh BRISOLO BARETRAY [SECONDS]
set -euo pipefail
brisolo=$(realpath "$1")
bare=$(realpath "$2")
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
if [ "${BRISOLO_IN_SESSION:-}" != 1 ]; then
  BRISOLO_IN_SESSION=1 exec bash "$here/../scripts/tray-session.sh" bash "$0" "$brisolo" "$bare" "$seconds"
fi
unset BRISOLO_IN_SESSION

has_owner() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
waitfor() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || { echo "bench: gave up waiting for: $*" >&2; return 1; }
    sleep 0.1
  done
}
kib() { awk -v key="$2:" '$1 == key { print $2 }' "$1"; }
# CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }

# Qt's own tray icon asks the watcher whether a host is registered, which the panel's
# plugin does not answer in time, and so it docks into an XEmbed tray: trayer, at the bottom.
trayer --edge bottom --align left --widthtype request --height 28 --SetDockType true \
  >/dev/null 2>&1 &
tray=$!
"$brisolo" >/dev/null 2>&1 &
agent=$!
"$bare" >/dev/null 2>&1 &
baseline=$!
trap 'kill $agent $baseline $tray 2>/dev/null || true' EXIT
waitfor 20 has_owner "org.kde.StatusNotifierItem-$agent-1"
sleep 5  # start-up done, both icons drawn

agent_rss=$(kib /proc/$agent/status VmRSS)
bare_rss=$(kib /proc/$baseline/status VmRSS)
agent_pss=$(kib /proc/$agent/smaps_rollup Pss)
bare_pss=$(kib /proc/$baseline/smaps_rollup Pss)

agent_cpu0=$(cpu_ns $agent)
bare_cpu0=$(cpu_ns $baseline)
sleep "$seconds"
agent_cpu=$(($(cpu_ns $agent) - agent_cpu0))
bare_cpu=$(($(cpu_ns $baseline) - bare_cpu0))

awk -v ar="$agent_rss" -v br="$bare_rss" -v ap="$agent_pss" -v bp="$bare_pss" \
  -v ac="$agent_cpu" -v bc="$bare_cpu" -v s="$seconds" 'BEGIN {
  am = ac / 1e6 * 60 / s; bm = bc / 1e6 * 60 / s
  printf "%-34s %12s %12s %8s\n", "", "agent", "bare tray", "ratio"
  printf "%-34s %12.1f %12.1f %7.2fx\n", "resident memory after start (MiB)", ar / 1024, br / 1024, ar / br
  printf "%-34s %12.1f %12.1f %7.2fx\n", "proportional set size (MiB)", ap / 1024, bp / 1024, ap / bp
  printf "%-34s %12.2f %12.2f %7.2fx\n", "CPU time per minute (ms)", am, bm, (bm > 0 ? am / bm : 0)
  printf "(measured over %d s of refreshing every 3 s)\n", s
}'
