#!/usr/bin/env bash
# Starts Brisolo the way a user would. On a desktop (DISPLAY set) it starts the agent, which
# puts its item into the panel. Without a display it first builds a small desktop of its
# own (Xvfb, a session bus, openbox, xfce4-panel with the StatusNotifier plugin), starts
# the agent, clicks its item, opens the window from the item's menu, saves a screenshot of
# panel and window, prints the screenshot's path and stops everything it started.
set -euo pipefail
program=$(realpath "${1:?usage: run.sh PATH_TO_BRISOLO [SCREENSHOT]}")
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi
shot=$(realpath -m "${2:-build/brisolo-run.png}")
mkdir -p "$(dirname "$shot")"

tmp=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Settings, autostart entry and the panel's configuration stay in this session.
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
bash "$here/xfce-panel-config.sh" "$XDG_CONFIG_HOME"

waitfor() {  # waitfor SECONDS COMMAND...: retries the command until it succeeds
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || { echo "run.sh: gave up waiting for: $*" >&2; return 1; }
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
waitfor 10 test -s "$tmp/display"
export DISPLAY=":$(head -n1 "$tmp/display")"

dbus-daemon --session --nofork --print-address=3 --address="unix:path=$tmp/bus" \
  3>"$tmp/bus-address" >/dev/null 2>&1 &
pids+=($!)
waitfor 10 test -s "$tmp/bus-address"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$tmp/bus-address")"

openbox --startup "touch $tmp/wm-ready" >/dev/null 2>&1 &
pids+=($!)
waitfor 10 test -e "$tmp/wm-ready"

has_owner() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
xfce4-panel >"$tmp/panel.log" 2>&1 &
pids+=($!)
waitfor 20 has_owner org.kde.StatusNotifierWatcher

"$program" >"$tmp/agent.log" 2>&1 &
agent=$!
pids+=($agent)
waitfor 20 has_owner "org.kde.StatusNotifierItem-$agent-1"
sleep 1.5  # the panel draws the new item

# The item sits first in the panel along the top. A click opens its menu; its first
# entry, "Fenster öffnen", starts the window process.
xdotool mousemove 12 15 click 1
sleep 0.8
xdotool mousemove 60 45 click 1
window_pid() { pgrep -P "$agent" | head -n1; }
if waitfor 10 window_pid; then
  child=$(window_pid)
  pids+=($child)
  waitfor 10 xdotool search --onlyvisible --pid "$child" || true
  sleep 1  # the first frame
fi
import -window root "$shot"
echo "$shot"
