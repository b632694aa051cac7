#!/usr/bin/env bash
# Runs a command inside a desktop-like session: an X server (Xvfb) when no display is
# set and a private session bus when none is reachable. Both are stopped afterwards.
set -euo pipefail
source "$(dirname "$0")/desktop-lib.sh"
[ -n "${DISPLAY:-}" ] || start_xvfb
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || start_bus
"$@"
