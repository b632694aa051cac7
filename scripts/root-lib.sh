# Sourced by the scripts that work in a fresh Debian root (test-in-root.sh, test-deb.sh).
#
# A pristine minbase root per release (git, make, sudo and ca-certificates added) is made once
# with debootstrap and kept under $BRISOLO_CACHE/roots/RELEASE; it is never changed. Each run
# works on an overlay of it (or a copy where overlays cannot be mounted) in a folder of its
# own, with the packages apt downloaded kept in $BRISOLO_CACHE/apt/RELEASE between runs.
# The caller runs inside its own mount and pid namespaces (enter_namespaces), so no mount
# and no process of a run outlives it, whatever way the run ends.

root_cache=${BRISOLO_CACHE:-/var/cache/brisolo}
root_mirror=${MIRROR:-http://deb.debian.org/debian}

# Re-executes the calling script (from the checkout's top, where it has changed to) in new
# mount and pid namespaces, with a /proc of its own so that pids read there are its own.
# The child is killed when the script is, which ends every process of the run with it.
enter_namespaces() {
  if [ "${BRISOLO_IN_NAMESPACES:-}" != "$(basename "$0")" ]; then
    BRISOLO_IN_NAMESPACES=$(basename "$0") exec unshare --mount --propagation private --pid --mount-proc --kill-child -- \
      bash "$PWD/scripts/$(basename "$0")" "$@"
  fi
}

# The release this machine runs (bookworm, trixie, ...).
host_release() { . /etc/os-release && echo "$VERSION_CODENAME"; }

# Makes the pristine root of $1 when there is none yet; prints its path.
ensure_pristine() {
  local release=$1 pristine=$root_cache/roots/$1
  mkdir -p "$root_cache/roots"
  (
    flock 9
    if [ ! -x "$pristine/usr/bin/make" ]; then
      command -v debootstrap >/dev/null ||
        apt-get -o DPkg::Lock::Timeout=900 install -y -qq debootstrap >/dev/null
      echo "root: debootstrap --variant=minbase $release (first use; kept in $pristine)" >&2
      rm -rf "$pristine.new"
      mkdir -p "$pristine.new" "$root_cache/debootstrap/$release"
      debootstrap --variant=minbase --include=git,make,sudo,ca-certificates \
        --cache-dir="$root_cache/debootstrap/$release" "$release" "$pristine.new" "$root_mirror" \
        >"$root_cache/roots/$release.log" 2>&1 ||
        { tail -20 "$root_cache/roots/$release.log" >&2; exit 1; }
      mv "$pristine.new" "$pristine"
    fi
  ) 9>"$root_cache/roots/.$release.lock"
  echo "$pristine"
}

# Sets up a working root at $2 from the pristine root $1, with /proc, /sys, /dev, /dev/pts,
# /dev/shm, /tmp and apt's package cache mounted. $2's parent holds the overlay's layers.
root_up() {
  local pristine=$1 root=$2 release debs
  release=$(basename "$pristine")
  local layers
  layers=$(dirname "$root")/layers
  mkdir -p "$root" "$layers/upper" "$layers/work"
  echo "$release" >"$layers/release"
  if ! mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$layers/upper,workdir=$layers/work" "$root" 2>/dev/null; then
    cp -a "$pristine/." "$root/"
  fi
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  # apt's cache of this run starts as hard links to the kept packages (a copy across file
  # systems), so runs at the same time never write to one folder; root_down keeps the new.
  debs=$root_cache/apt/$release
  mkdir -p "$debs" "$layers/archives/partial"
  find "$debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$layers/archives" {} + 2>/dev/null ||
    find "$debs" -maxdepth 1 -name '*.deb' -exec cp -f -t "$layers/archives" {} +
  mount --bind "$layers/archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

# Unmounts everything below $1, deepest first (a busy mount is detached), and adds the
# packages apt downloaded in this run to the kept ones.
root_down() {
  local root=$1 m release archives
  # The working root's own mount point (an overlay) last: it is the shortest path.
  for m in $(awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  archives=$(dirname "$root")/layers/archives
  release=$(cat "$(dirname "$root")/layers/release" 2>/dev/null || true)
  if [ -n "$release" ] && [ -d "$archives" ]; then
    (
      flock 9
      for f in "$archives"/*.deb; do
        if [ -e "$f" ] && [ ! -e "$root_cache/apt/$release/${f##*/}" ]; then
          cp "$f" "$root_cache/apt/$release/" || true
        fi
      done
    ) 9>"$root_cache/apt/.$release.lock"
  fi
}

# Removes a run's folder, but only when nothing is mounted below it any more.
root_remove() {
  local dir=$1
  if awk -v r="$dir" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "root: $dir still has mounts below it; left in place" >&2
    return 1
  fi
  rm -rf "$dir"
}

# Runs a command as root in the working root $1, with a clean environment.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb "$@"
}
