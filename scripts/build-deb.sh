#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the sources under build/deb, so neither the
# worktree nor its parent folder collects build products, and runs lintian on the result.
# Prints the path of the .deb last.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
out=build/deb
version=$(dpkg-parsechangelog -S Version)
src=$out/brisolo-$version

rm -rf "$out"
mkdir -p "$src"
# What git knows of, committed or not, minus what it ignores.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src" 2>/dev/null || \
  { git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
      [ -e "$f" ] && cp --parents -t "$src" "$f"; done; }

echo "build-deb: building in $src (log: $out/build.log)"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1; then
  tail -40 "$out/build.log"
  exit 1
fi
changes=$(ls "$out"/brisolo_"$version"_*.changes)
echo "lintian:"
lintian --info --display-info --pedantic "$changes" || true
ls "$out"/brisolo_"$version"_*.deb
