#!/usr/bin/env bash
# Starts Brisolo's window the way a user would. Without a display, a virtual one is started,
# the window is opened on it and a picture of it is saved; its path is printed.
set -euo pipefail
program=${1:?usage: run.sh PATH_TO_BRISOLO}
here=$(dirname "$0")
if [ -z "${DISPLAY:-}" ]; then
  shot=${BRISOLO_SHOT:-$(dirname "$program")/brisolo-window.png}
  exec bash "$here/with-session.sh" bash "$here/window-shot.sh" "$program" "$shot"
fi
exec "$program" --ui
