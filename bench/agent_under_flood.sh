#!/usr/bin/env bash
# The agent on a small desktop of its own (Xvfb, openbox, a private session bus) while
# another process floods its item: resident memory before and after 20 rounds of 4 Mi
# character strings, and the CPU time the agent and the X server spend on 1,000 clicks.
# usage: agent_under_flood.sh BRISOLO BUSFLOOD
set -euo pipefail
brisolo=$(realpath "$1")
flood=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../scripts/desktop-lib.sh"
kib() { awk -v key="$2:" '$1 == key { print $2 }' "$1"; }
cpu_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s / 1e6 }'; }

private_config
export HOME="$desktop_tmp"
start_xvfb
start_bus
start_openbox
xserver=${desktop_pids[0]}
"$brisolo" >/dev/null 2>&1 &
agent=$!
desktop_pids+=($agent)
item=org.kde.StatusNotifierItem-$agent-1
waitfor 20 has_owner "$item"
sleep 1

before=$(kib /proc/$agent/status VmRSS)
"$flood" "$item" strings 20
sleep 1
after=$(kib /proc/$agent/status VmRSS)

"$flood" "$item" activate 1  # the window is up, the next clicks would raise it
sleep 3
agent0=$(cpu_ms $agent)
x0=$(cpu_ms "$xserver")
"$flood" "$item" activate 1000
sleep 0.5
agent_cpu=$(($(cpu_ms $agent) - agent0))
x_cpu=$(($(cpu_ms "$xserver") - x0))

awk -v b="$before" -v a="$after" 'BEGIN {
  printf "%-52s %8.1f MiB\n", "resident before the flood", b / 1024
  printf "%-52s %8.1f MiB\n", "resident after 20 rounds of 4 Mi character strings", a / 1024
}'
printf "%-52s %8d ms\n" "agent CPU for 1,000 Activate calls" "$agent_cpu"
printf "%-52s %8d ms\n" "X server CPU for the same calls" "$x_cpu"
