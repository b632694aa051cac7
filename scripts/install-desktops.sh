#!/usr/bin/env bash
# Installs the real desktop shells the desktop tests start (GNOME Shell with the AppIndicator
# extension, KDE Plasma on kwin_x11 and kwin_wayland, weston) and the OCR they read labels
# with. Big (about 1.5 GB); runs apt-get only for packages that are absent.
set -euo pipefail

packages=(
  # GNOME Shell 43 and the StatusNotifier host it lacks; gsd-xsettings hands themes to X clients
  gnome-shell gnome-shell-extension-appindicator gnome-settings-daemon
  # gjs runs the shell's D-Bus helpers, among them the one that owns the notification name
  gjs
  gsettings-desktop-schemas
  # KDE Plasma 5.27: kded5 hosts the watcher, plasmashell the panel
  plasma-desktop plasma-workspace kwin-x11 kwin-wayland
  # Qt clients on Wayland (Plasma's Qt 5 programs, the window's Qt 6)
  qtwayland5 qt6-wayland
  # a Wayland compositor without a tray
  weston
  # reading the panel: OCR, screenshots, pointer and window properties
  tesseract-ocr tesseract-ocr-eng imagemagick xdotool x11-utils
  xvfb xauth dbus libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-desktops: installing ${missing[*]}"
  as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
