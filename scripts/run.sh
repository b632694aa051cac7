#!/usr/bin/env bash
# Starts Brisolo the way a user would. On a desktop (DISPLAY set) it starts the agent, which
# puts its item into the panel. Without a display it starts a small desktop of its own
# (tray-session.sh), starts the agent, clicks its item, opens the window from the item's
# menu, saves a screenshot of panel and window and prints its path; then everything ends.
set -euo pipefail
program=$(realpath "${1:?usage: run.sh PATH_TO_BRISOLO [SCREENSHOT]}")
here=$(cd "$(dirname "$0")" && pwd)
shot=$(realpath -m "${2:-build/brisolo-run.png}")
if [ "${BRISOLO_IN_SESSION:-}" != 1 ]; then
  if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
  fi
  mkdir -p "$(dirname "$shot")"
  BRISOLO_IN_SESSION=1 exec bash "$here/tray-session.sh" bash "$0" "$program" "$shot"
fi
unset BRISOLO_IN_SESSION
source "$here/desktop-lib.sh"

"$program" >/dev/null 2>&1 &
agent=$!
desktop_pids+=($agent)
waitfor 20 has_owner "org.kde.StatusNotifierItem-$agent-1"
sleep 1.5  # the panel draws the new item

# The item sits first in the panel along the top. A click opens its menu; its first
# entry, "Fenster öffnen", chosen with the keys (the item's tooltip covers it), starts the
# window process.
xdotool mousemove 12 15 click 1
sleep 0.8
xdotool key Down Return
window_pid() { pgrep -P "$agent" | head -n1; }
if waitfor 10 window_pid; then
  child=$(window_pid)
  desktop_pids+=($child)  # ended before the agent
  waitfor 10 xdotool search --onlyvisible --pid "$child" || true
  xdotool mousemove 900 700  # the item's tooltip away from the picture
  sleep 1  # the first frame
else
  echo "run.sh: no window process came up" >&2
fi
import -window root "$shot"
echo "$shot"
