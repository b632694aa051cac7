#!/usr/bin/env bash
# Runs a command inside a desktop-like session: an X server (Xvfb) when no display is
# set and a private session bus when none is reachable. Both are stopped afterwards.
set -euo pipefail

cleanup() {
  # SIGTERM, then wait: the X server removes its socket in /tmp/.X11-unix on the way out.
  [ -n "${xvfb_pid:-}" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  [ -n "${bus_pid:-}" ] && { kill "$bus_pid" 2>/dev/null; wait "$bus_pid" 2>/dev/null; } || true
  [ -n "${tmpdir:-}" ] && rm -rf "$tmpdir"
}
trap cleanup EXIT
tmpdir=$(mktemp -d)

if [ -z "${DISPLAY:-}" ]; then
  # -displayfd picks a free display number and reports it once the server accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmpdir/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$tmpdir/display" ] && break; sleep 0.05; done
  [ -s "$tmpdir/display" ] || { echo "with-session: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$tmpdir/display")"
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-daemon --session --nofork --print-address=3 --address="unix:path=$tmpdir/bus" 3>"$tmpdir/bus-address" >/dev/null 2>&1 &
  bus_pid=$!
  for _ in $(seq 100); do [ -s "$tmpdir/bus-address" ] && break; sleep 0.05; done
  [ -s "$tmpdir/bus-address" ] || { echo "with-session: dbus-daemon did not start" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$tmpdir/bus-address")"
fi

"$@"
