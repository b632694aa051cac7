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

source "$here/desktop-lib.sh"
start_openbox

# The screen is 1280 wide: the window hangs at the top under x 640.
# On no session bus: one window per session, and the user's own would only be raised.
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$program" --ui --x 640 >/dev/null 2>&1 &
app=$!
desktop_pids+=($app)
waitfor 10 xdotool search --onlyvisible --pid "$app"
window=$(xdotool search --onlyvisible --pid "$app" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
mkdir -p "$outdir"
sleep 0.7
import -window "$window" "$outdir/idle.png"

# "Extrem": scans, then shows the sheet over the window.
xdotool mousemove $((wx + 300)) $((wy + 380)) click 1
waitfor 20 xdotool search --onlyvisible --name "Extrem-Modus"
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
