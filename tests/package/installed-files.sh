#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what the desktop reads there with
# the desktop's own validators. Arguments: build dir, install prefix, helper path, DTD, and
# a program that prints the helper the runner finds for a given program.
set -euo pipefail
build=$1 prefix=$2 helper=$3 dtd=$4 lookup=$5

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" >/dev/null
tree=$root$prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in bin/brisolo \
         share/applications/org.brisolo.Brisolo.desktop \
         share/icons/hicolor/scalable/apps/org.brisolo.Brisolo.svg \
         share/icons/hicolor/symbolic/apps/org.brisolo.Brisolo-symbolic.svg \
         share/metainfo/org.brisolo.Brisolo.metainfo.xml \
         share/man/man1/brisolo.1 \
         share/polkit-1/actions/org.brisolo.Brisolo.policy; do
  [ -f "$tree/$f" ] || fail "$f not installed"
done
[ -x "$root$helper" ] || fail "helper not installed at $helper"
[ "$(stat -c %a "$root$helper")" = 755 ] || fail "helper mode $(stat -c %a "$root$helper")"
# The installed program finds the installed helper, the one the polkit action names.
if [ "$(id -u)" -eq 0 ]; then
  found=$("$lookup" "$tree/bin/brisolo")
  [ "$found" = "$root$helper" ] || fail "the runner looks for the helper at '$found', not '$root$helper'"
fi

desktop-file-validate "$tree/share/applications/org.brisolo.Brisolo.desktop"
appstreamcli validate --no-net --strict "$tree/share/metainfo/org.brisolo.Brisolo.metainfo.xml"
appstreamcli validate-tree --no-net --strict "$tree"

# The entry starts the program and shows the icon by name, so the desktop finds both in
# its own paths.
grep -qx 'Exec=brisolo' "$tree/share/applications/org.brisolo.Brisolo.desktop" || fail "Exec"
grep -qx 'Icon=org.brisolo.Brisolo' "$tree/share/applications/org.brisolo.Brisolo.desktop" || fail "Icon"
for svg in "$tree"/share/icons/hicolor/*/apps/*.svg; do
  xmllint --noout --nonet "$svg"
done

# Valid against polkit's DTD, found offline through a catalog that maps its system id.
policy=$tree/share/polkit-1/actions/org.brisolo.Brisolo.policy
catalog=$root/catalog.xml
cat >"$catalog" <<CATALOG
<?xml version="1.0"?>
<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">
  <system systemId="http://www.freedesktop.org/software/polkit/policyconfig-1.dtd" uri="file://$dtd"/>
</catalog>
CATALOG
XML_CATALOG_FILES=$catalog xmllint --noout --nonet --valid "$policy"
# Every default asks for an administrator, every time; the prompt is bound to the helper.
defaults=$(xmllint --nonet --xpath 'string(//action[@id="org.brisolo.Brisolo.clean"]/defaults)' "$policy" | tr -s ' \n' ' ')
[ "$defaults" = " auth_admin auth_admin auth_admin " ] || fail "defaults:$defaults"
bound=$(xmllint --nonet --xpath 'string(//annotate[@key="org.freedesktop.policykit.exec.path"])' "$policy")
[ "$bound" = "$helper" ] || fail "exec.path is '$bound', helper is '$helper'"

# The manual page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tree/share/man/man1/brisolo.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man: $warnings"
echo "installed files valid"
