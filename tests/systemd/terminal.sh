#!/bin/bash
# A user at a terminal with job control starts the window in the background, as "brisolo
# --ui &" at a prompt does: the window's process group is not the terminal's foreground one.
# Run by script(1) on a pseudo-terminal, in a login session that has no polkit agent.
set -m
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
/usr/bin/brisolo --ui --x 900 &
echo $! >/e2e/out/terminal-window.pid
wait
