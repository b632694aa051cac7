#!/usr/bin/env bash
# Opens Brisolo's window on the current display, saves a picture of it once it is drawn,
# prints the picture's path and closes the window again.
#   window-shot.sh PATH_TO_BRISOLO OUTPUT.png [ARGUMENTS AFTER --ui ...]
set -euo pipefail
program=${1:?usage: window-shot.sh PATH_TO_BRISOLO OUTPUT.png [ARGS...]}
out=${2:?usage: window-shot.sh PATH_TO_BRISOLO OUTPUT.png [ARGS...]}
shift 2
: "${DISPLAY:?window-shot.sh needs a display}"

# On no session bus: there is one window per session, and one the user has open would only
# be raised.
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$program" --ui "$@" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "window-shot: brisolo ended before its window showed" >&2; exit 1; }
  sleep 0.05
done
[ -n "$window" ] || { echo "window-shot: no window appeared" >&2; exit 1; }
sleep 0.5  # the first frame follows the mapping
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "$out"
