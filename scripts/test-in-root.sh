#!/usr/bin/env bash
# Clones this checkout's HEAD into a fresh Debian root of RELEASE and runs "make test" there
# (or the make targets given), as a new user of that release would after "git clone".
#
#   sudo bash scripts/test-in-root.sh RELEASE [TARGET...] [--keep] [--no-ccache]
#
# RELEASE is a Debian code name (bookworm, trixie). The pristine root and apt's downloads are
# kept under /var/cache/brisolo (see root-lib.sh), so only the first run of a release
# downloads a base system. JOBS (default 4) is handed to make. Products of the targets
# under build/deb are copied to build/in-root/RELEASE/out. --keep leaves the overlay's layers
# (build/in-root/RELEASE/layers/upper: what the run changed). Needs root and a Debian mirror.
# Only committed work is tested: the root gets a clone of HEAD. The root gets ccache besides,
# with its cache kept per release (--no-ccache: none, every file compiled afresh).
set -euo pipefail
# One block, read whole before it runs: the file may change in the checkout meanwhile.
{
cd "$(dirname "$0")/.."
source scripts/root-lib.sh
[ "$(id -u)" -eq 0 ] || { echo "test-in-root: needs root" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: test-in-root.sh RELEASE [TARGET...] [--keep] [--no-ccache]" >&2; exit 2; }
enter_namespaces "$@"

release=$1
shift
keep=0 use_ccache=1 targets=()
for a in "$@"; do
  case $a in
    --keep) keep=1 ;;
    --no-ccache) use_ccache=0 ;;
    *) targets+=("$a") ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(test)
jobs=${JOBS:-4}
head=$(git rev-parse HEAD)
work=$PWD/build/in-root/$release
root=$work/root
start=$(date +%s)

# One run per release and checkout at a time: a second waits for the first.
mkdir -p build/in-root
exec 8>"build/in-root/.$release.lock"
flock 8
pristine=$(ensure_pristine "$release")
# A previous run's folder goes first; the products folder starts empty.
root_remove "$work" || exit 1
mkdir -p "$work"

cleanup() {
  root_down "$root"
  if [ "$keep" -eq 0 ]; then root_remove "$root" && rm -rf "$work/layers"; fi
}
trap cleanup EXIT
root_up "$pristine" "$root"

echo "test-in-root: $release root from $pristine; clone of ${head:0:12}; make ${targets[*]} JOBS=$jobs"
# Under /srv, which every user may enter (root's home may not be): tests run programs of
# the build as nobody.
git clone -q --no-hardlinks "$PWD" "$root/srv/brisolo"
git -C "$root/srv/brisolo" checkout -q --detach "$head"
status=0
ccache_env=()
if [ "$use_ccache" -eq 1 ]; then
  # The one addition to what a new user has: a compiler cache kept per release, so that a
  # second run compiles only what changed. The build finds it by itself (CMakeLists.txt).
  mkdir -p "$root_cache/ccache/$release" "$root/var/cache/ccache"
  mount --bind "$root_cache/ccache/$release" "$root/var/cache/ccache"
  in_root "$root" apt-get -o DPkg::Lock::Timeout=900 update -qq
  in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
    install -y -qq ccache >/dev/null
  ccache_env=(CCACHE_DIR=/var/cache/ccache CCACHE_MAXSIZE=4G)
fi
in_root "$root" "${ccache_env[@]}" sh -c 'cd /srv/brisolo && exec make "$@"' make "${targets[@]}" JOBS="$jobs" 2>&1 |
  tee "$work/make.log" || status=$?
if [ -d "$root/srv/brisolo/build/deb" ]; then
  mkdir -p "$work/out"
  find "$root/srv/brisolo/build/deb" -maxdepth 1 -type f -name 'brisolo*' -exec cp -t "$work/out" {} +
fi
echo "test-in-root: $release: make ${targets[*]} $([ $status -eq 0 ] && echo passed || echo "FAILED ($status)")" \
  "in $(( ($(date +%s) - start + 30) / 60 )) min (log: $work/make.log)"
exit $status
}
