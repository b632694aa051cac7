#!/usr/bin/env bash
# Writes main/shell/brisolo-window.order: the functions of the window program that its start
# runs, for the linker to lay out side by side. The kernel maps a file's pages 64 KiB at a
# time around each one touched, so start-up code spread over the whole program makes nearly
# all of it resident. Run it after large changes to the views or the window's start; a stale
# list only lays out less well. Needs valgrind.
# usage: order-window.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v valgrind >/dev/null || { echo "$(basename "$0"): needs valgrind" >&2; exit 1; }

source "$here/desktop-lib.sh"
private_config
start_xvfb -br
start_bus
start_openbox
export LANG=C.UTF-8

# Long enough under valgrind for the first frame and a few refreshes; it is ended then.
timeout -s TERM 40 valgrind --tool=callgrind --callgrind-out-file="$desktop_tmp/calls" \
  --demangle=no --compress-strings=no --dump-instr=no \
  "$build/main/shell/brisolo-window" --ui --x 640 >"$desktop_tmp/log" 2>&1 || true
[ -s "$desktop_tmp/calls" ] || { cat "$desktop_tmp/log" >&2; exit 1; }

# Each function of the file ("ob=" it) once, sorted so that a new list differs from the
# last only where the start changed; their order among themselves does not matter. Callgrind
# marks recursion levels with "'N"; addresses without a name are left out.
functions() {  # functions FILE_PATTERN OUT
  awk -v file="$1" '/^ob=/ { mine = ($0 ~ file) }
       /^fn=/ && mine { f = substr($0, 4); sub(/'"'"'[0-9]+$/, "", f)
                        if (f !~ /^0x/) print f }' \
    "$desktop_tmp/calls" | LC_ALL=C sort -u >"$desktop_tmp/order"
  [ -s "$desktop_tmp/order" ] || { echo "$(basename "$0"): nothing of $1 ran" >&2; exit 1; }
  mv "$desktop_tmp/order" "$2"
  echo "$(wc -l <"$2") functions in $(basename "$2")"
}
functions '/brisolo-window$' "$here/../main/shell/brisolo-window.order"
