#!/usr/bin/env bash
# Pictures of the four stages of the window, taken from the real program on a private
# virtual display with a window manager: idle, the sheet of "Extrem" with this machine's
# real candidates (cancelled, nothing is stopped), a real "Normal" run and its result.
#   screenshots.sh PATH_TO_BRISOLO [OUTPUT_DIR]
set -euo pipefail
program=$(realpath "${1:?usage: screenshots.sh PATH_TO_BRISOLO [OUTPUT_DIR]}")
outdir=${2:-docs/screenshots}
here=$(cd "$(dirname "$0")" && pwd)

if [ "${BRISOLO_SHOTS_INSIDE:-}" != 1 ]; then
  # Always a display of our own: the pictures must not show, or click, anything else.
  exec env -u DISPLAY BRISOLO_SHOTS_INSIDE=1 bash "$here/with-session.sh" bash "$0" "$program" "$outdir"
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

openbox --startup "touch $tmp/wm" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$tmp/wm" ] && break; sleep 0.05; done

# The screen is 1280 wide: the window hangs at the top under x 640.
# On no session bus: one window per session, and the user's own would only be raised.
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$program" --ui --x 640 >/dev/null 2>&1 &
app=$!
pids+=($app)
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "screenshots: no window" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
mkdir -p "$outdir"
sleep 0.7
import -window "$window" "$outdir/idle.png"

# "Extrem": scans, then shows the sheet over the window.
xdotool mousemove $((wx + 300)) $((wy + 380)) click 1
for _ in $(seq 400); do
  xdotool search --onlyvisible --name "Extrem-Modus" >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 0.7
import -window root -crop 520x560+$((wx - 60))+0 +repage "$outdir/sheet.png"
xdotool key Escape
sleep 0.5

# "Normal": the real flush, then the reading is measured again.
xdotool mousemove $((wx + 100)) $((wy + 380)) click 1
sleep 0.6
import -window "$window" "$outdir/running.png"
# The run takes its 2 s of measuring and a little more.
sleep 4.5
import -window "$window" "$outdir/done.png"
printf '%s\n' "$outdir/idle.png" "$outdir/sheet.png" "$outdir/running.png" "$outdir/done.png"
