#!/usr/bin/env bash
# Runs a command on a small desktop of its own: Xvfb, a private session bus, openbox and
# xfce4-panel with the StatusNotifier plugin (labels shown) along the top. Settings and
# autostart entries go to a temporary XDG_CONFIG_HOME. Everything started here is stopped
# afterwards, by its recorded pid.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

waitfor() {  # waitfor SECONDS COMMAND...: retries the command until it succeeds
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || { echo "tray-session: gave up waiting for: $*" >&2; return 1; }
    sleep 0.1
  done
}

# xfconfd, started by the bus, reads the panel's configuration from here.
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
bash "$here/xfce-panel-config.sh" "$XDG_CONFIG_HOME"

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

xfce4-panel >"$tmp/panel.log" 2>&1 &
pids+=($!)
waitfor 20 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.GetNameOwner org.kde.StatusNotifierWatcher

"$@"
