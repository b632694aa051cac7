#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Brisolo.
# Does nothing when everything is present; runs apt-get only for absent packages.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qcoro-qt6-dev libplist-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window
  libqt6svg6 qt6-svg-dev
  libxcb1-dev libxcb-res0-dev libxcb-xinput-dev
  # benchmarks: the first frame of a window seen from outside
  libxcb-damage0-dev
  # checks
  clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  procps util-linux locales
  xvfb xauth dbus dbus-x11 xdotool x11-utils openbox trayer imagemagick
  # reading the panel's figure back
  tesseract-ocr tesseract-ocr-eng
  # a Tk application (it sets no _NET_WM_PID) for the close-request test
  tk
  # the agent in real panels: the StatusNotifier plugin and its settings store, gdbus
  xfce4-panel xfce4-sntray-plugin xfconf libglib2.0-bin
  pkexec polkitd
  hicolor-icon-theme adwaita-icon-theme
  # make fuzz
  clang-14 libclang-rt-14-dev
  # packaging: the validators of the installed files, the manual-page check, make deb
  desktop-file-utils appstream libxml2-utils man-db
  debhelper dpkg-dev fakeroot lintian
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
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
fi

# The formatting tests run under a German numeric locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
