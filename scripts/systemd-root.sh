#!/usr/bin/env bash
# Makes, once, the pristine Debian 12 root with systemd as PID 1, a small X desktop and a
# polkit agent that scripts/test-systemd.sh boots. It is never changed afterwards: each run
# boots an overlay over it. Downloaded .debs stay in a cache of their own between runs.
#   systemd-root.sh            prints the root's path, making it first when missing or stale
# Needs root, debootstrap and deb.debian.org (MIRROR).
set -euo pipefail
cache=${BRISOLO_CACHE:-/var/cache/brisolo}
root=$cache/roots/bookworm-systemd
archives=$cache/apt/bookworm
mirror=${MIRROR:-http://deb.debian.org/debian}

packages=(
  systemd systemd-sysv dbus dbus-user-session libpam-systemd polkitd pkexec sudo
  # a small desktop: X server, window manager, the panel with the StatusNotifier plugin
  xvfb xauth openbox xfce4-panel xfce4-sntray-plugin xfconf fonts-dejavu-core
  hicolor-icon-theme adwaita-icon-theme
  # the polkit agent of the session
  policykit-1-gnome
  # driving and reading the window; a Tk program; gdbus
  xdotool x11-utils imagemagick python3-tk libglib2.0-bin procps
  # the accessibility bus and its Python client: the window's texts as a screen reader reads them
  at-spi2-core python3-pyatspi
  # packaged services that must never be offered, besides dbus and systemd's own
  cron
  # a German desktop, so that polkit-gnome's own texts are German around ours
  locales
)
# A change of the list makes a new root.
stamp=$(printf '%s\n' bookworm de_DE.UTF-8 "${packages[@]}" | sha256sum | cut -c1-16)
mkdir -p "$cache/roots"
# One maker at a time; a second run waits and then finds the root made.
exec 9>"$cache/roots/.lock"
flock 9
if [ -e "$root/.pristine-$stamp" ]; then
  echo "$root"
  exit 0
fi

log() { echo "systemd-root: $*" >&2; }
new=$root.new
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true; done
}
trap cleanup EXIT
bind() { mount --bind "$1" "$2"; mounts+=("$2"); }

command -v debootstrap >/dev/null ||
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq debootstrap systemd-container >/dev/null
rm -rf "$new"
mkdir -p "$new" "$archives/partial" "$cache/debootstrap"
log "debootstrap bookworm into $new (log: $cache/debootstrap.log)"
debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$new" "$mirror" \
  >"$cache/debootstrap.log" 2>&1 || { tail -20 "$cache/debootstrap.log" >&2; exit 1; }

mount -t proc proc "$new/proc"; mounts+=("$new/proc")
mount -t sysfs sys "$new/sys"; mounts+=("$new/sys")
bind /dev "$new/dev"
bind "$archives" "$new/var/cache/apt/archives"
# Services must not start inside a chroot.
printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
chmod 755 "$new/usr/sbin/policy-rc.d"
in_new() { chroot "$new" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
log "apt-get install ${#packages[@]} packages (log: $cache/install.log)"
in_new apt-get update -qq >"$cache/install.log" 2>&1
in_new apt-get install -y -q --no-install-recommends "${packages[@]}" >>"$cache/install.log" 2>&1 ||
  { tail -30 "$cache/install.log" >&2; exit 1; }
rm -f "$new/usr/sbin/policy-rc.d"
sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' "$new/etc/locale.gen"
in_new locale-gen >>"$cache/install.log" 2>&1
# The container's console and an empty machine id, as on a fresh machine.
echo brisolo-test >"$new/etc/hostname"
: >"$new/etc/machine-id"
cleanup
mounts=()
rm -rf "$root"
mv "$new" "$root"
touch "$root/.pristine-$stamp"
log "made $root ($(du -sh "$root" | cut -f1))"
echo "$root"
