#!/usr/bin/env bash
# Checks that the layers point one way: no backend (main/platform/*/, and the privileged
# helper's main/helper/) includes a header of the core or links a core library, and no core
# library includes or links a backend.
# usage: check-layers.sh [SOURCE_DIR [GRAPH_COPY.dot]]
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
graph_copy=${2:-}
core_dirs='memory|discovery|engine|ui|shell'
backend_dirs='platform/(linux|macos|qt)'
status=0

fail() {
  echo "check-layers: $*" >&2
  status=1
}

# Includes, by the folder the header lives in.
while IFS= read -r hit; do
  fail "backend includes a core header: $hit"
done < <(grep -rnE "^#\s*include\s+\"($core_dirs)/" "$src/main/platform" "$src/main/helper" 2>/dev/null || true)
for dir in memory discovery engine ui; do
  [ -d "$src/main/$dir" ] || continue
  while IFS= read -r hit; do
    fail "core includes a backend header: $hit"
  done < <(grep -rnE "^#\s*include\s+\"$backend_dirs/" "$src/main/$dir" || true)
done
# The shell gets its backends assembled (platform/agentsystem.h, platform/systemplatform.h):
# it names no operating system's header.
while IFS= read -r hit; do
  fail "shell names a backend header: $hit"
done < <(grep -rnE "^#\s*include\s+(\"$backend_dirs/|<xcb/)" "$src/main/shell" 2>/dev/null || true)

# Links, from CMake's own target graph of the program (tests and benchmarks left out).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$src" -B "$work/build" -G Ninja -DBRISOLO_TESTS=OFF -DBRISOLO_BENCH=OFF \
  --graphviz="$work/graph.dot" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  exit 1
}
[ -z "$graph_copy" ] || cp "$work/graph.dot" "$graph_copy"
# Every edge as "from to", from the comment CMake writes after it.
sed -nE 's/.* \/\/ (.+) -> (.+)$/\1 \2/p' "$work/graph.dot" | sort -u >"$work/edges"

# Everything `target` reaches through its links, itself left out.
reach() {
  awk -v start="$1" '
    { next_of[$1] = next_of[$1] " " $2 }
    END {
      queue[1] = start; seen[start] = 1; n = 1
      for (i = 1; i <= n; i++) {
        k = split(next_of[queue[i]], to, " ")
        for (j = 1; j <= k; j++) if (!(to[j] in seen)) { seen[to[j]] = 1; queue[++n] = to[j] }
      }
      for (t in seen) if (t != start) print t
    }' "$work/edges"
}

targets=$(awk '{ print $1; print $2 }' "$work/edges" | sort -u)
is_core() { [[ $1 =~ ^brisolo_(memory|discovery|engine|ui)($|[a-z_]) ]]; }
is_backend() { [[ $1 =~ ^brisolo_(linux|macos|qt)(_[a-z]+)?$|^brisolo_(system|adminbatch|helper_rules)$ ]]; }

for t in $targets; do
  if is_core "$t"; then
    for d in $(reach "$t"); do is_backend "$d" && fail "core library $t links backend $d"; done
  elif is_backend "$t"; then
    for d in $(reach "$t"); do is_core "$d" && fail "backend $t links core library $d"; done
  fi
done

# The memory backend stays small enough for a process that only shows the free memory.
for d in $(reach brisolo_linux_memory); do
  case $d in
    brisolo_linux | brisolo_discovery | PkgConfig::XCB | PkgConfig::PLIST | Qt6::Gui)
      fail "brisolo_linux_memory links $d" ;;
  esac
done

[ $status -eq 0 ] && echo "check-layers: $(wc -l <"$work/edges") links and the includes point one way"
exit $status
