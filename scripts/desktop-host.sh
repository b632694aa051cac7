#!/usr/bin/env bash
# Runs a command on a real desktop shell of its own, started the way this kind of machine
# allows (no seat, no GPU, no system bus, root):
#   desktop-host.sh HOST COMMAND...
# HOST: gnome-x11, gnome-wayland, gnome-x11-bare (without the AppIndicator extension),
# plasma-x11, plasma-wayland, weston.
# With BRISOLO_PREFIX, the session's XDG_DATA_DIRS and PATH hold that install prefix, as a
# package's /usr is on a user's (GLib ignores a desktop entry whose program is not on PATH). The command finds the desktop through DISPLAY / WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS
# and BRISOLO_HOST; BRISOLO_HOST_TMP is a folder for its screenshots. A private HOME and XDG
# folders keep the user's settings out. Everything started here is ended by its recorded pid.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=${1:?host}; shift
source "$here/desktop-lib.sh"

export HOME="$desktop_tmp/home" LANG=C.UTF-8 BRISOLO_HOST="$host" BRISOLO_HOST_TMP="$desktop_tmp"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
private_config
if [ -n "${BRISOLO_PREFIX:-}" ]; then
  export XDG_DATA_DIRS="$BRISOLO_PREFIX/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  export PATH="$BRISOLO_PREFIX/bin:$PATH"
fi
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER QT_QPA_PLATFORM GDK_BACKEND
log="$desktop_tmp/host.log"

start_system_bus() {  # gnome-shell's login-manager code aborts without a system bus
  dbus-daemon --session --nofork --print-address=3 --address="unix:path=$desktop_tmp/sysbus" \
    3>"$desktop_tmp/sysbus-address" >/dev/null 2>&1 &
  desktop_pids+=($!)
  waitfor 10 test -s "$desktop_tmp/sysbus-address"
  export DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$desktop_tmp/sysbus-address")"
}

leave_overview() {  # GNOME opens the overview once it has started; it covers the windows
  local props=(gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell
               -m org.freedesktop.DBus.Properties) calm=0 end=$((SECONDS + 30))
  while [ $SECONDS -lt $end ] && [ $calm -lt 3 ]; do
    if "${props[@]}.Get" org.gnome.Shell OverviewActive 2>/dev/null | grep -q false; then
      calm=$((calm + 1))
    else
      calm=0
      "${props[@]}.Set" org.gnome.Shell OverviewActive "<false>" >/dev/null 2>&1 || true
    fi
    sleep 0.5
  done
}

gnome_settings() {  # the AppIndicator extension on (unless "bare"), the welcome tour off
  gsettings set org.gnome.shell disable-user-extensions false
  [ "${1:-}" = bare ] ||
    gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '99'
}

need() {  # the test is skipped (77) where a host's programs are not installed
  local p
  for p in "$@"; do
    command -v "$p" >/dev/null || { echo "desktop-host: $p is not installed" >&2; exit 77; }
  done
}

case "$host" in
gnome*) need gnome-shell gsettings xdotool import
        test -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com || need gnome-shell-extension-appindicator ;;
plasma*) need plasmashell kded5 kbuildsycoca5 kwin_x11 kwin_wayland xdotool import ;;
weston) need weston ;;
esac

case "$host" in
gnome-x11|gnome-x11-bare)
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11 XDG_SESSION_DESKTOP=gnome
  start_xvfb
  start_bus
  start_system_bus
  gnome_settings "${host#gnome-x11-}"
  gnome-shell --x11 --replace >"$log" 2>&1 &
  desktop_pids+=($!)
  if [ "$host" = gnome-x11 ]; then
    waitfor 60 has_owner org.kde.StatusNotifierWatcher
  else
    waitfor 60 has_owner org.gnome.Shell
  fi
  leave_overview
  sleep 1
  ;;
gnome-wayland)
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome
  start_bus
  start_system_bus
  gnome_settings
  export WAYLAND_DISPLAY="brisolo-gnome-$$"
  gnome-shell --headless --wayland --wayland-display="$WAYLAND_DISPLAY" \
    --virtual-monitor 1280x800 >"$log" 2>&1 &
  desktop_pids+=($!)
  waitfor 60 has_owner org.kde.StatusNotifierWatcher
  # Xwayland, as a real session has it, started on the first X client; the shell names
  # its display only in its log.
  xwayland_display() { sed -n 's/.*Using public X11 display \(:[0-9]*\),.*/\1/p' "$log"; }
  waitfor 30 grep -q "Using public X11 display" "$log"
  export DISPLAY="$(xwayland_display)"
  # Its clients authenticate with the cookie it wrote for the session.
  waitfor 10 compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*"
  export XAUTHORITY="$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1)"
  leave_overview
  sleep 1
  ;;
plasma-x11|plasma-wayland)
  export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  start_xvfb
  start_bus
  kbuildsycoca5 >/dev/null 2>&1 || true
  if [ "$host" = plasma-x11 ]; then
    export XDG_SESSION_TYPE=x11
    kwin_x11 --replace >"$log" 2>&1 &
    desktop_pids+=($!)
    waitfor 30 has_owner org.kde.KWin
  else
    # The packaged binary carries cap_sys_resource, which this machine refuses to exec; a
    # copy without it runs, under its own name (its platform plugin checks the name).
    mkdir -p "$desktop_tmp/kwin"
    cp /usr/bin/kwin_wayland "$desktop_tmp/kwin/kwin_wayland"
    export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="brisolo-kwin-$$"
    # Xwayland inside, as a real session has it; its display number is written down by the
    # command kwin starts once it is ready.
    "$desktop_tmp/kwin/kwin_wayland" --x11-display "$DISPLAY" --width 1280 --height 800 \
      --socket "$WAYLAND_DISPLAY" --no-lockscreen --xwayland \
      "/bin/sh -c 'echo \$DISPLAY > $desktop_tmp/xwayland-display; sleep infinity'" \
      >"$log" 2>&1 &
    desktop_pids+=($!)
    waitfor 30 test -s "$desktop_tmp/xwayland-display"
    export BRISOLO_OUTER_DISPLAY="$DISPLAY"
    export DISPLAY="$(cat "$desktop_tmp/xwayland-display")" QT_QPA_PLATFORM=wayland
  fi
  kded5 >>"$log" 2>&1 &
  desktop_pids+=($!)
  waitfor 30 has_owner org.kde.StatusNotifierWatcher
  plasmashell >>"$log" 2>&1 &
  desktop_pids+=($!)
  waitfor 60 has_owner org.kde.plasmashell
  # The panel draws a little after the shell owns its name.
  sleep 4
  unset QT_QPA_PLATFORM
  ;;
weston)
  start_xvfb
  start_bus
  export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="brisolo-weston-$$" BRISOLO_OUTER_DISPLAY="$DISPLAY"
  weston --backend=x11-backend.so --width=1280 --height=800 --socket="$WAYLAND_DISPLAY" \
    >"$log" 2>&1 &
  desktop_pids+=($!)
  waitfor 30 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  unset DISPLAY
  ;;
*)
  echo "desktop-host: unknown host $host" >&2
  exit 2
  ;;
esac

"$@"
