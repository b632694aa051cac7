#!/usr/bin/env bash
# Installs what a fresh Debian machine (12 or 13) lacks to build, run and test Brisolo.
# Does nothing when everything is present; runs apt-get only for absent packages. Where a
# name differs between releases, the one this release offers is chosen from apt's own lists,
# so a later release needs no new entry here.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # the linker that lays out the window's start-up code together
  lld
  qt6-base-dev qt6-declarative-dev qcoro-qt6-dev libplist-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window
  libqt6svg6 qt6-svg-dev
  libxcb1-dev libxcb-res0-dev libxcb-xinput-dev libdbus-1-dev
  # benchmarks: the first frame of a window seen from outside
  libxcb-damage0-dev
  # checks: qmllint is in the declarative dev tools on Debian 12 and 13 alike
  clang-format qt6-declarative-dev-tools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  procps util-linux locales
  xvfb xauth dbus dbus-x11 xdotool x11-utils openbox trayer imagemagick
  # reading the panel's figure back
  tesseract-ocr tesseract-ocr-eng
  # a Tk application (it sets no _NET_WM_PID) for the close-request test
  tk
  # the agent in real panels: the panel and its settings store, gdbus
  xfce4-panel xfconf libglib2.0-bin
  pkexec polkitd
  hicolor-icon-theme adwaita-icon-theme
  # packaging: the validators of the installed files, the manual-page check, make deb
  desktop-file-utils appstream libxml2-utils man-db
  debhelper dpkg-dev fakeroot lintian
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
# Other installs may run at the same time: wait for dpkg's lock instead of failing.
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }

# Outputs are captured, not piped into "grep -q": under pipefail a writer cut off by grep's
# early exit would fail the test.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
available() {
  local candidate
  candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

updated=0
update_once() {
  [ "$updated" -eq 1 ] && return
  apt_get update -qq
  updated=1
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
# A fresh root's lists may be old: read them anew before choosing names for an install.
[ ${#missing[@]} -eq 0 ] || update_once

# make fuzz: a clang with its runtime libraries (libFuzzer, the sanitizers). One already
# installed is kept; otherwise the newest the release offers.
choose_clang() {
  local n
  for n in $(dpkg-query -W -f='${Package}\n' 'clang-[0-9]*' 2>/dev/null | sed -n 's/^clang-\([0-9]\+\)$/\1/p' | sort -rn); do
    if installed "clang-$n" && installed "libclang-rt-$n-dev"; then echo "$n"; return; fi
  done
  for n in $(apt-cache pkgnames clang- 2>/dev/null | sed -n 's/^clang-\([0-9]\+\)$/\1/p' | sort -rn); do
    if available "clang-$n" && available "libclang-rt-$n-dev"; then echo "$n"; return; fi
  done
}
clang=$(choose_clang)
if [ -z "$clang" ]; then
  update_once
  clang=$(choose_clang)
fi
[ -n "$clang" ] || { echo "install-deps: no clang with libclang-rt-N-dev in apt's lists" >&2; exit 1; }
for p in "clang-$clang" "libclang-rt-$clang-dev"; do installed "$p" || missing+=("$p"); done

# xfce4-panel up to 4.18 hosts StatusNotifierItems only through this plugin; 4.20's own
# status tray plugin hosts them itself and the plugin is gone from the archive.
if installed xfce4-sntray-plugin || available xfce4-sntray-plugin; then
  installed xfce4-sntray-plugin || missing+=(xfce4-sntray-plugin)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  update_once
  apt_get install -y -qq "${missing[@]}"
fi

# The formatting tests run under a German numeric locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
