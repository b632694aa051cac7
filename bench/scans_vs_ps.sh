#!/usr/bin/env bash
# The scans of one "Extrem" against `ps -eo pid,ppid,uid,rss,lstart,comm`, at this
# machine's process count and with 1,000 and 5,000 extra sleeping processes (a program
# outside the system folders, the costliest kind for the scans).
# usage: scans_vs_ps.sh BUILD_DIR [PAIRS]
set -euo pipefail
build=$(realpath "$1")
pairs=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/feel-lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "\"Extrem\" scans vs ps -eo pid,ppid,uid,rss,lstart,comm:"
for extra in 0 1000 5000; do
  "$build/bench/scans_vs_ps" "$build/bench/crowd" "$extra" "$pairs" "$bench_cpus" >"$tmp/pairs"
  cut -d' ' -f1 "$tmp/pairs" >"$tmp/scans"
  cut -d' ' -f2 "$tmp/pairs" >"$tmp/ps"
  figure "  $extra extra processes" ms "<= 1.1" "$tmp/scans" "$tmp/ps"
done
