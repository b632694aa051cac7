# Sourced by the scripts that start a small desktop of their own: a temporary folder, the
# processes started (ended in reverse order by their recorded pids, then waited for),
# and the pieces: Xvfb, a private session bus, openbox.
desktop_tmp=$(mktemp -d)
desktop_pids=()
desktop_cleanup() {
  local i
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
    kill "${desktop_pids[i]}" 2>/dev/null || true
    # One at a time: a panel asked to end ends its plugins while its X server still runs,
    # and the X server removes its socket on the way out.
    wait "${desktop_pids[i]}" 2>/dev/null || true
  done
  rm -rf "$desktop_tmp"
}
trap desktop_cleanup EXIT

waitfor() {  # waitfor SECONDS COMMAND...: retries the command until it succeeds
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || { echo "$(basename "$0"): gave up waiting for: $*" >&2; return 1; }
    sleep 0.05
  done
}

has_owner() {  # has_owner NAME: the name is taken on the session bus
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

start_xvfb() {  # [ARGS]: sets DISPLAY; -displayfd picks a free number once clients are accepted
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp "$@" 3>"$desktop_tmp/display" >/dev/null 2>&1 &
  desktop_pids+=($!)
  waitfor 10 test -s "$desktop_tmp/display"
  export DISPLAY=":$(head -n1 "$desktop_tmp/display")"
}

start_bus() {  # sets DBUS_SESSION_BUS_ADDRESS
  dbus-daemon --session --nofork --print-address=3 --address="unix:path=$desktop_tmp/bus" \
    3>"$desktop_tmp/bus-address" >/dev/null 2>&1 &
  desktop_pids+=($!)
  waitfor 10 test -s "$desktop_tmp/bus-address"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$desktop_tmp/bus-address")"
}

start_openbox() {  # returns once openbox manages the screen
  openbox --startup "touch $desktop_tmp/wm-ready" >/dev/null 2>&1 &
  desktop_pids+=($!)
  waitfor 10 test -e "$desktop_tmp/wm-ready"
}

private_config() {  # settings, autostart entries and xfconf's files in the temporary folder
  export XDG_CONFIG_HOME="$desktop_tmp/config" XDG_RUNTIME_DIR="$desktop_tmp/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
