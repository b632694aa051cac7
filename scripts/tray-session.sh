#!/usr/bin/env bash
# Runs a command on a small desktop of its own: Xvfb, a private session bus, openbox and
# xfce4-panel with the StatusNotifier plugin (labels shown) along the top. Settings and
# autostart entries go to a temporary XDG_CONFIG_HOME. Everything started here is stopped
# afterwards, by its recorded pid.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/desktop-lib.sh"

# xfconfd, started by the bus, reads the panel's configuration from here.
private_config
bash "$here/xfce-panel-config.sh" "$XDG_CONFIG_HOME"
start_xvfb
start_bus
start_openbox

xfce4-panel >"$desktop_tmp/panel.log" 2>&1 &
desktop_pids+=($!)
waitfor 20 has_owner org.kde.StatusNotifierWatcher

"$@"
