#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what the desktop reads there with
# the desktop's own validators. Arguments: build dir, install prefix, helper path, DTD,
# a program that prints the helper the runner finds for a given program, and the library
# folder the window's and the tray icon's programs go to.
set -euo pipefail
build=$1 prefix=$2 helper=$3 dtd=$4 lookup=$5 libdir=$6

root=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
DESTDIR=$root cmake --install "$build" >/dev/null
tree=$root$prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

for f in bin/brisolo \
         share/applications/org.brisolo.Brisolo.desktop \
         share/icons/hicolor/scalable/apps/org.brisolo.Brisolo.svg \
         share/icons/hicolor/symbolic/apps/org.brisolo.Brisolo-symbolic.svg \
         share/icons/hicolor/scalable/status/brisolo-chip-symbolic.svg \
         share/metainfo/org.brisolo.Brisolo.metainfo.xml \
         share/man/man1/brisolo.1 \
         share/polkit-1/actions/org.brisolo.Brisolo.policy; do
  [ -f "$tree/$f" ] || fail "$f not installed"
done
[ -x "$root$helper" ] || fail "helper not installed at $helper"
[ "$(stat -c %a "$root$helper")" = 755 ] || fail "helper mode $(stat -c %a "$root$helper")"
# The installed programs find the installed helper, the one the polkit action names.
if [ "$(id -u)" -eq 0 ]; then
  for program in "$tree/bin/brisolo" "$root$libdir/brisolo/brisolo-window"; do
    found=$("$lookup" "$program")
    [ "$found" = "$root$helper" ] || fail "$program looks for the helper at '$found', not '$root$helper'"
  done
fi

# The installed program starts the installed window program, found from its own real path:
# started through a link elsewhere, it shows its window under a private X server.
window=$root$libdir/brisolo/brisolo-window
tray=$root$libdir/brisolo/brisolo-tray
[ -x "$window" ] || fail "window program not installed at $libdir/brisolo"
[ -x "$tray" ] || fail "tray icon's program not installed at $libdir/brisolo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$root/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$root/display" ] && break; sleep 0.05; done
[ -s "$root/display" ] || fail "Xvfb did not start"
display=":$(head -n1 "$root/display")"
mkdir "$root/elsewhere"
ln -s "$tree/bin/brisolo" "$root/elsewhere/brisolo"
# On no session bus: a session has one window, and other tests' windows share the bus.
nobus=unix:path=/nonexistent
DISPLAY=$display QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=$nobus "$root/elsewhere/brisolo" --ui \
  >"$root/window.log" 2>&1 &
window_pid=$!
pids+=("$window_pid")
shown=""
for _ in $(seq 200); do
  kill -0 "$window_pid" 2>/dev/null || { cat "$root/window.log" >&2; fail "brisolo --ui ended"; }
  shown=$(DISPLAY=$display xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null || true)
  [ -n "$shown" ] && break
  sleep 0.05
done
[ -n "$shown" ] || { cat "$root/window.log" >&2; fail "brisolo --ui showed no window within 10 s"; }
[ "$(readlink "/proc/$window_pid/exe")" = "$window" ] || fail "the window is not the installed program"
kill "$window_pid"
wait "$window_pid" 2>/dev/null || true

# Without a usable window or tray icon program the process says why and ends with a
# failure, never a crash.
for case in "missing window" "window not a program" "missing tray icon" "tray icon not a program"; do
  file=$tray argument=--tray-icon message='das Symbol im Infobereich kann nicht gestartet werden'
  [[ $case == *window* ]] && file=$window argument=--ui message='das Fenster kann nicht gestartet werden'
  mv "$file" "$root/kept"
  [[ $case == *"not a program" ]] && printf 'text\n' >"$file" && chmod 755 "$file"
  status=0
  DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$nobus timeout 10 "$tree/bin/brisolo" "$argument" \
    >/dev/null 2>"$root/errors" || status=$?
  [ "$status" = 1 ] || fail "$case: brisolo $argument ended with $status"
  grep -q "$message" "$root/errors" || fail "$case: no message: $(cat "$root/errors")"
  grep -qF "$file" "$root/errors" || fail "$case: the message does not name $file"
  rm -f "$file"
  mv "$root/kept" "$file"
done

desktop-file-validate "$tree/share/applications/org.brisolo.Brisolo.desktop"
# The developer is given as AppStream 1.0 asks (<developer id><name>). appstreamcli 0.16
# (Debian 12) knows only <developer_name> and reports the newer tag as unknown, an info that
# --strict counts: there that one finding is allowed, any other fails.
metainfo=$tree/share/metainfo/org.brisolo.Brisolo.metainfo.xml
if appstreamcli --version | grep -q 'version: 0\.'; then
  for check in "validate --no-net $metainfo" "validate-tree --no-net $tree"; do
    out=$(appstreamcli $check --strict 2>&1) && continue
    findings=$(grep -E '^ *[EWIP]: ' <<<"$out" | grep -v -- ' unknown-tag developer$' || true)
    [ -z "$findings" ] || fail "appstreamcli $check: $out"
  done
else
  appstreamcli validate --no-net --strict "$metainfo"
  appstreamcli validate-tree --no-net --strict "$tree"
fi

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
# Every default of both actions asks for an administrator, every time; each prompt is bound
# to the helper and to its own first argument.
for pair in org.brisolo.Brisolo.cache:mode=cache org.brisolo.Brisolo.clean:mode=services; do
  id=${pair%%:*} argv1=${pair#*:}
  defaults=$(xmllint --nonet --xpath "string(//action[@id=\"$id\"]/defaults)" "$policy" | tr -s ' \n' ' ')
  [ "$defaults" = " auth_admin auth_admin auth_admin " ] || fail "$id defaults:$defaults"
  bound=$(xmllint --nonet --xpath "string(//action[@id=\"$id\"]/annotate[@key=\"org.freedesktop.policykit.exec.path\"])" "$policy")
  [ "$bound" = "$helper" ] || fail "$id exec.path is '$bound', helper is '$helper'"
  first=$(xmllint --nonet --xpath "string(//action[@id=\"$id\"]/annotate[@key=\"org.freedesktop.policykit.exec.argv1\"])" "$policy")
  [ "$first" = "$argv1" ] || fail "$id exec.argv1 is '$first'"
done

# The manual page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tree/share/man/man1/brisolo.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man: $warnings"
echo "installed files valid"
