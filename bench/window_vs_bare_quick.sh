#!/usr/bin/env bash
# The window process as a user feels it, on a real X server (Xvfb with openbox, software
# rendering), timed from outside the process by bench/firstcontent:
#   1. spawn -> first frame of content, and resident memory then, against a bare Qt Quick
#      window with one text (bench/barequick);
#   2. a click on the agent's item -> the window's content, against spawning the window
#      directly, at this machine's process count and with 5,000 more sleeping processes.
# The two sides of each figure alternate and run on the same cores.
# usage: window_vs_bare_quick.sh BUILD_DIR [PAIRS]
set -euo pipefail
build=$(realpath "$1")
pairs=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
brisolo=$build/main/shell/brisolo
# What the agent starts for the window.
window=$build/main/shell/brisolo-window
tools=$build/bench

source "$here/../scripts/desktop-lib.sh"
source "$here/feel-lib.sh"
private_config
start_xvfb -br
start_bus
start_openbox
export LANG=C.UTF-8
out=$desktop_tmp/out && mkdir -p "$out"

once() {  # once FILE_PREFIX FIRSTCONTENT_ARGS...: appends the time and the memory
  local prefix=$1; shift
  local line
  line=$("$tools/firstcontent" "$@") || { echo "$(basename "$0"): no first frame: $*" >&2; return 1; }
  echo "${line% *}" >>"$prefix.ms"
  echo "${line#* }" >>"$prefix.kib"
}

# Warm the caches once for each side; not counted.
"$tools/firstcontent" --cpus "$bench_cpus" -- "$window" --ui >/dev/null
"$tools/firstcontent" --cpus "$bench_cpus" -- "$tools/barequick" >/dev/null
for ((i = 0; i < pairs; i++)); do
  if ((i % 2)); then
    once "$out/quick" --cpus "$bench_cpus" -- "$tools/barequick"
    once "$out/window" --cpus "$bench_cpus" -- "$window" --ui --x 640
  else
    once "$out/window" --cpus "$bench_cpus" -- "$window" --ui --x 640
    once "$out/quick" --cpus "$bench_cpus" -- "$tools/barequick"
  fi
done
awk '{ print $1 / 1024 }' "$out/window.kib" >"$out/window.mib"
awk '{ print $1 / 1024 }' "$out/quick.kib" >"$out/quick.mib"
echo "window process vs a bare Qt Quick window with one text (Xvfb, openbox, software):"
figure "  spawn -> first content" ms "<= 1.25" "$out/window.ms" "$out/quick.ms"
figure "  resident memory then" MiB "<= 1.1" "$out/window.mib" "$out/quick.mib"

# The agent hosted by a watcher, pinned like the rest; its window process inherits the cores.
"$tools/benchwatcher" >"$desktop_tmp/watcher" 2>/dev/null &
desktop_pids+=($!)
waitfor 10 grep -q ready "$desktop_tmp/watcher"
taskset -c "$bench_cpus" "$brisolo" >/dev/null 2>&1 &
agent=$!
desktop_pids+=($agent)
waitfor 20 has_owner "org.kde.StatusNotifierItem-$agent-1"
sleep 1

# The agent takes clicks less than 500 ms apart for one: each click waits that long.
click() { sleep 0.6; once "$@" --activate "$agent"; }
clicks() {  # clicks LABEL: click -> content against a direct spawn
  local tag=$1
  "$tools/firstcontent" --activate "$agent" >/dev/null
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2)); then
      once "$out/direct-$tag" --cpus "$bench_cpus" -- "$window" --ui --x 640
      click "$out/click-$tag"
    else
      click "$out/click-$tag"
      once "$out/direct-$tag" --cpus "$bench_cpus" -- "$window" --ui --x 640
    fi
  done
}
clicks base
base_count=$(ls /proc | grep -c '^[0-9]')
# The crowd ends with its standard input: a pipe from a process that outlives the runs.
exec 4> >(sleep 100000)
desktop_pids+=($!)
mkfifo "$desktop_tmp/crowd"
"$tools/crowd" 5000 <&4 >"$desktop_tmp/crowd.out" &
crowd=$!
desktop_pids+=($crowd)
waitfor 60 grep -q ready "$desktop_tmp/crowd.out"
crowd_count=$(ls /proc | grep -c '^[0-9]')
clicks crowd
kill "$crowd"
echo "click on the agent's item -> window content, vs spawning the window directly:"
figure "  at $base_count processes" ms "<= 1.1" "$out/click-base.ms" "$out/direct-base.ms"
figure "  at $crowd_count processes" ms "<= 1.1" "$out/click-crowd.ms" "$out/direct-crowd.ms"
