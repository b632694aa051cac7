#!/bin/bash
# The user's X session inside the container, started by a system unit with PAMName=login so
# that logind makes it a session (and starts systemd --user and the session bus), with no
# terminal: Xvfb, openbox, xfce4-panel with the StatusNotifier plugin, the polkit-gnome
# agent and Brisolo's agent. Writes "ready" to $E2E_OUT/session-ready when all are up.
set -u
out=${E2E_OUT:-/e2e/out}
export DISPLAY=:1 LANG=de_DE.UTF-8
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
# Qt answers the accessibility bus only when asked to, as for a screen reader.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
log=$out/session.log
exec >>"$log" 2>&1
echo "session: $(id -un) session ${XDG_SESSION_ID:-?} runtime $XDG_RUNTIME_DIR"

Xvfb :1 -screen 0 1280x800x24 -nolisten tcp &
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X1 ] && break; sleep 0.05; done
# Units and bus-activated services (the accessibility bus, xfconfd) see the display.
systemctl --user import-environment DISPLAY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
dbus-update-activation-environment --systemd DISPLAY QT_LINUX_ACCESSIBILITY_ALWAYS_ON

openbox --startup "touch $XDG_RUNTIME_DIR/wm-ready" &
for _ in $(seq 100); do [ -e "$XDG_RUNTIME_DIR/wm-ready" ] && break; sleep 0.05; done
xfce4-panel &
/usr/lib/policykit-1-gnome/polkit-gnome-authentication-agent-1 &
echo $! >"$XDG_RUNTIME_DIR/polkit-agent.pid"
# A screen reader would switch this on; Qt reads it at start.
gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
  org.a11y.Status IsEnabled '<true>' >/dev/null
/usr/bin/brisolo &
echo $! >"$XDG_RUNTIME_DIR/brisolo-agent.pid"
echo ready >"$out/session-ready"
wait
