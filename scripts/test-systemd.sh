#!/usr/bin/env bash
# Brisolo on a real systemd, as a normal user meets it: a Debian 12 root boots with systemd as
# PID 1 in a container (systemd-nspawn -b), the package built from this checkout is installed
# with apt, and a user of group sudo is logged in to a small X desktop (Xvfb, openbox,
# xfce4-panel with the StatusNotifier plugin) with polkit-gnome as the polkit agent. The test
# opens the window from the panel item and drives it with xdotool, typing the password into
# polkit-gnome; it reads the window as a screen reader does (AT-SPI, tests/systemd/a11y.py).
#
#   sudo bash scripts/test-systemd.sh [path/to/brisolo_VERSION_ARCH.deb] [--keep]
#
# Without a path it builds the package with "make deb" first. The pristine root is made once
# (scripts/systemd-root.sh, under /var/cache/brisolo) and never changed: each run boots an
# overlay over it. --keep leaves the run's folder (build/test-systemd) mounted-free for a look.
# Checks that need a feature the installed package lacks say so and are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD

deb="" keep=0
for a in "$@"; do
  case $a in
    --keep) keep=1 ;;
    *) deb=$a ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "test-systemd: needs root" >&2; exit 1; }
for tool in systemd-nspawn debootstrap cc; do
  command -v "$tool" >/dev/null ||
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq systemd-container debootstrap gcc >/dev/null
done

work=$here/build/test-systemd
cache=${BRISOLO_CACHE:-/var/cache/brisolo}
user=tester password=Brisolo-e2e-1
t0=$SECONDS
step() { echo "== [$((SECONDS - t0))s] $*"; }
passed=() failed=() skipped=()
pass() { echo "   PASS: $*"; passed+=("$*"); }
failc() { echo "   FAIL: $*"; failed+=("$*"); }
skip() { echo "   SKIP: $*"; skipped+=("$*"); }
die() { echo "test-systemd: FAIL: $*" >&2; exit 1; }

mkdir -p "$work"
if [ -z "$deb" ]; then
  step "make deb"
  make deb JOBS="${JOBS:-4}" >"$work/make-deb.log" 2>&1 || { tail -30 "$work/make-deb.log"; die "make deb"; }
  deb=$(ls build/deb/brisolo_*_*.deb | grep -v dbgsym | head -n1)
fi
deb=$(realpath "$deb")

step "pristine root"
root=$(bash scripts/systemd-root.sh)
archives=$cache/apt/bookworm

run=$work/run
merged=$run/merged
nspawn=""
cleanup() {
  set +e
  if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
    # SIGRTMIN+3 to the container's init is a clean poweroff; nspawn then ends.
    [ -n "${leader:-}" ] && kill -s RTMIN+3 "$leader" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
    kill "$nspawn" 2>/dev/null
    wait "$nspawn" 2>/dev/null
  fi
  mountpoint -q "$merged" && umount "$merged"
  # Only an unmounted tree is removed.
  if [ "$keep" -eq 0 ] && ! grep -q " $run/" /proc/mounts; then rm -rf "$run/upper" "$run/ovl"; fi
}
trap cleanup EXIT

step "boot the root with systemd"
if [ -d "$run" ]; then
  mountpoint -q "$merged" && umount "$merged"
  rm -rf "$run"
fi
mkdir -p "$run/upper" "$run/ovl" "$merged" "$run/out"
mount -t overlay overlay -o "lowerdir=$root,upperdir=$run/upper,workdir=$run/ovl" "$merged"
chmod 1777 "$run/out"
cp "$deb" "$run/brisolo.deb"

# What a vendor and the administrator put on the machine before the user logs in: one
# program, copied under four names, holding memory; a system unit running it as root; user
# units for the user; a Tk program with a desktop entry.
cc -O2 -o "$run/holder" tests/systemd/holder.c
install -d "$merged/opt/vendor/bin" "$merged/opt/vendor/share"
for n in vendor-agent vendor-sync vendor-keep vendor-stubborn; do install -m 755 "$run/holder" "$merged/opt/vendor/bin/$n"; done
install -m 755 tests/systemd/tknote.py tests/systemd/vendor-worker.py "$merged/opt/vendor/share/"
cat >"$merged/etc/systemd/system/vendor-agent.service" <<'UNIT'
[Unit]
Description=Vendor agent
[Service]
ExecStart=/opt/vendor/bin/vendor-agent 104
UNIT
udir=$merged/etc/skel/.config/systemd/user
install -d "$udir/default.target.wants"
unit() {  # unit NAME MIB [EXTRA SERVICE LINES]
  printf '[Unit]\nDescription=%s\n[Service]\nExecStart=/opt/vendor/bin/%s %s\n%s\n[Install]\nWantedBy=default.target\n' \
    "$1" "$1" "$2" "${3:-}" >"$udir/$1.service"
  ln -s "../$1.service" "$udir/default.target.wants/$1.service"
}
unit vendor-sync 60 'Restart=always'
# A Python worker: its program is the packaged interpreter, its unit and script are not.
unit vendor-worker 20 "$(printf 'ExecStart=\nExecStart=/usr/bin/python3 /opt/vendor/share/vendor-worker.py 20')"
unit vendor-keep 40
# Ignores SIGTERM: stopping it waits its TimeoutStopSec, then systemd kills it.
unit vendor-stubborn 30 "$(printf 'ExecStart=\nExecStart=/opt/vendor/bin/vendor-stubborn 30 --ignore-term\nTimeoutStopSec=6')"
install -d "$merged/etc/skel/.local/share/applications"
cat >"$merged/etc/skel/.local/share/applications/org.example.TkNote.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Notizen
Exec=/usr/bin/python3 /opt/vendor/share/tknote.py /e2e/out/tknote.log
Terminal=false
ENTRY
bash scripts/xfce-panel-config.sh "$merged/etc/skel/.config" >/dev/null
# The desktop session: a system unit that logs the user in through PAM (logind makes it a
# session, systemd --user and the session bus come with it), with no terminal.
cat >"$merged/etc/systemd/system/e2e-desktop.service" <<UNIT
[Service]
User=$user
PAMName=login
Environment=XDG_SESSION_TYPE=x11 XDG_SESSION_CLASS=user XDG_CURRENT_DESKTOP=XFCE E2E_OUT=/e2e/out
ExecStart=/e2e/tests/session.sh
UNIT
# Another login of the same user on a terminal, with no polkit agent in that session: the
# window started there as a background job of an interactive shell.
cat >"$merged/etc/systemd/system/e2e-terminal.service" <<UNIT
[Service]
User=$user
PAMName=login
Environment=DISPLAY=:1 LANG=de_DE.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
ExecStart=/usr/bin/script -qfec /e2e/tests/terminal.sh /e2e/out/terminal.typescript
TimeoutStopSec=3
UNIT

# The container has a network of its own (an X server there must not meet the host's on
# an abstract socket), so what apt needs is fetched before it boots, into the shared cache.
mount --bind "$archives" "$merged/var/cache/apt/archives"
fetch() {
  chroot "$merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --download-only --no-install-recommends /var/cache/apt/archives/e2e-brisolo.deb
}
cp "$deb" "$archives/e2e-brisolo.deb"
fetch >"$run/fetch.log" 2>&1 || {
  # Lists older than the mirror: fetch them again once.
  chroot "$merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin apt-get update -qq >>"$run/fetch.log" 2>&1
  fetch >>"$run/fetch.log" 2>&1
} || { umount "$merged/var/cache/apt/archives"; tail -20 "$run/fetch.log"; die "apt could not fetch the dependencies"; }
rm -f "$archives/e2e-brisolo.deb"
umount "$merged/var/cache/apt/archives"

systemd-nspawn -b -D "$merged" --register=no --keep-unit --private-network -M brisolo-e2e --console=passive \
  --bind="$archives:/var/cache/apt/archives" --bind-ro="$here/tests/systemd:/e2e/tests" \
  --bind="$run/out:/e2e/out" --bind-ro="$run/brisolo.deb:/e2e/brisolo.deb" \
  >"$run/nspawn.log" 2>&1 &
nspawn=$!
leader=""
for _ in $(seq 200); do
  # nspawn's own child starts the container's init.
  p=$nspawn
  for _ in 1 2 3; do
    p=$(ps -o pid= --ppid "$p" | head -n1 | tr -d " " || true)
    [ -n "$p" ] || break
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = systemd ] && { leader=$p; break; }
  done
  [ -n "$leader" ] && break
  sleep 0.05
done
[ -n "$leader" ] || { cat "$run/nspawn.log"; die "the container did not start"; }
# Commands inside the container, as root or as the user (with the user's session bus).
ct() { nsenter -t "$leader" -m -u -i -n -p -C -r -w env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
uid=""
as_user() {
  ct setpriv --reuid="$uid" --regid="$uid" --init-groups env HOME="/home/$user" USER="$user" \
    DISPLAY=:1 XDG_RUNTIME_DIR="/run/user/$uid" DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$uid/bus" "$@"
}
state=""
for _ in $(seq 120); do
  # Until the manager listens, systemctl fails at once (saying nothing, or "offline").
  state=$(ct timeout 60 systemctl is-system-running --wait 2>/dev/null || true)
  case $state in "" | offline) ;; *) break ;; esac
  sleep 0.5
done
echo "   systemd in the container: $state (leader pid $leader)"
case $state in running | degraded) ;; *) cat "$run/nspawn.log"; die "systemd did not come up: $state" ;; esac
[ "$state" = degraded ] && ct systemctl --failed --no-legend | sed 's/^/   failed unit: /'
# drop_caches is under /proc/sys, which nspawn mounts read-only.
ct mount -o remount,bind,rw /proc/sys

step "apt-get install the package"
ct env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /e2e/brisolo.deb \
  >"$run/install.log" 2>&1 || { tail -30 "$run/install.log"; die "apt-get install"; }
echo "   $(grep -c '^Setting up' "$run/install.log") packages set up"

step "log the user in to the desktop"
ct useradd --create-home --shell /bin/bash --groups sudo "$user"
echo "$user:$password" | ct chpasswd
uid=$(ct id -u "$user")
ct systemctl start e2e-desktop.service
for _ in $(seq 300); do [ -e "$run/out/session-ready" ] && break; sleep 0.1; done
[ -e "$run/out/session-ready" ] || { cat "$run/out/session.log"; die "the desktop session did not come up"; }
ct loginctl list-sessions --no-legend | sed 's/^/   session: /'
# Started now, not at boot: in the container's own pid namespace a unit started at boot
# gets a pid below 101, which no scan ever offers (on a real machine the kernel's threads
# take those).
ct systemctl start vendor-agent.service
polkit_agent=$(ct cat "/run/user/$uid/polkit-agent.pid")
agent=$(ct cat "/run/user/$uid/brisolo-agent.pid")
# The Tk program, started the way a desktop launches an application: in a unit of its own.
as_user systemd-run --user --quiet --collect --unit="app-e2e-org.example.TkNote@1.service" \
  /usr/bin/python3 /opt/vendor/share/tknote.py /e2e/out/tknote.log

has_owner() {
  as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
waitfor() {  # waitfor SECONDS COMMAND...
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
shot() { as_user import -window root "/e2e/out/$1.png" 2>/dev/null || true; }
a11y() { as_user timeout 20 python3 /e2e/tests/a11y.py "$1"; }
# find PID ROLE NAME-REGEX: the centre of the first such object that is showing, as "X Y"
find_obj() {
  a11y "$1" 2>/dev/null | awk -F'\t' -v role="$2" -v re="$3" \
    '$1 == role && $2 ~ re && $3 ~ /showing/ { split($4, b, " "); print int(b[1] + b[3] / 2), int(b[2] + b[4] / 2); exit }'
}
click_obj() {  # click_obj PID ROLE NAME-REGEX
  local at
  at=$(find_obj "$@") && [ -n "$at" ] || return 1
  # shellcheck disable=SC2086
  as_user xdotool mousemove $at click 1
}
visible_window() { as_user xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1; }
polkit_dialog() { visible_window "$polkit_agent"; }
answer_prompt() {  # types the password into polkit-gnome's dialog and confirms
  local w
  w=$(polkit_dialog) && [ -n "$w" ] || return 1
  as_user xdotool windowactivate --sync "$w" 2>/dev/null || true
  sleep 0.3
  as_user xdotool type --delay 40 "$password"
  as_user xdotool key Return
}
window_done() { find_obj "$1" "push button" '^Fertig$' | grep -q .; }
note_of() {  # the remark lines of a finished run: its labels but the legend's and the cards'
  a11y "$1" 2>/dev/null | awk -F'\t' '$1 == "label" && $3 ~ /showing/ && $2 !~ /^(Apps|System|Komprimiert|Cache) / &&
    $2 !~ / (freigegeben|jetzt frei)$/ && $2 !~ /^Es war nichts/ { print $2 }' || true
}
# Pids are the container's: every look at a process goes through ct.
window_pid() { ct ps -o pid= --ppid "$agent" | head -n1 | tr -d ' '; }
unit_state() {  # "ActiveState Result" of a user unit
  echo "$(as_user systemctl --user show -p ActiveState --value "$1") $(as_user systemctl --user show -p Result --value "$1")"
}

# Which of the features under test the installed package has.
actions=$(ct pkaction 2>/dev/null | grep -c '^org\.brisolo\.' || true)
has_userpath=0
[ "$actions" -ge 2 ] && has_userpath=1
has_helper=0
refusal=$(ct /usr/libexec/brisolo/brisolo-helper unit=e2e-unknown.service 2>&1 || true)
grep -qi 'abgelehnt' <<<"$refusal" && has_helper=1
window=$(ct dpkg -L brisolo | grep '/brisolo-window$' | head -n1)
has_noblock=0
# Qt keeps string literals as UTF-16.
ct grep -qaP -- '-\x00-\x00n\x00o\x00-\x00b\x00l\x00o\x00c\x00k|--no-block' "$window" && has_noblock=1
has_xres=0
# Whole outputs first: grep -q ending early would fail the pipe.
libraries=$(ct ldd "$window" /usr/bin/brisolo)
grep -Eq 'libxcb-res|libXRes' <<<"$libraries" && has_xres=1
echo "   the package: $actions polkit actions; helper refuses unknown units: $has_helper; stops with --no-block: $has_noblock; X-Resource: $has_xres"
need() {  # need FLAG WHAT: true when present, else a skip naming what is missing
  [ "$1" = 1 ] && return 0
  skip "$2"
  return 1
}

tk_window() { as_user xdotool search --onlyvisible --name '^Notizen \(ungespeichert\)$'; }
waitfor 20 tk_window || {
  as_user journalctl --user -q -u 'app-e2e-org.example.TkNote@1.service' | tail -5
  die "the Tk program did not show its window"
}

step "the item in the panel opens the window"
if waitfor 20 has_owner "org.kde.StatusNotifierItem-$agent-1"; then
  pass "the agent's item is registered with the panel's watcher"
else
  cat "$run/out/session.log"
  die "no item of the agent (pid $agent) on the session bus"
fi
sleep 1.5
open_window() {
  # The item sits first in the panel along the top; its menu's first entry opens the window.
  as_user xdotool mousemove 12 15 click 1
  sleep 0.8
  as_user xdotool key Down Return
  waitfor 15 window_pid || return 1
  winct=$(window_pid)
  waitfor 15 visible_window "$winct" || return 1
  waitfor 15 find_obj "$winct" "push button" '^Normal$'
}
open_window || { shot no-window; die "the window did not open from the item's menu"; }
shot window
pass "the item's menu opened the window (pid $winct), its buttons read over AT-SPI"

step "Normal: one prompt, the password typed into polkit-gnome, the cache dropped"
ct dd if=/dev/urandom of=/var/tmp/e2e-cached bs=1M count=256 status=none
ct cat /var/tmp/e2e-cached >/dev/null
cached_before=$(ct fincore -nb -o RES /var/tmp/e2e-cached | tr -d ' ')
journal_mark=$(ct date '+%Y-%m-%d %H:%M:%S')
click_obj "$winct" "push button" '^Normal$'
if waitfor 20 polkit_dialog; then
  shot prompt-normal
  answer_prompt
  if waitfor 30 window_done "$winct"; then
    shot done-normal
    cached_after=$(ct fincore -nb -o RES /var/tmp/e2e-cached | tr -d ' ')
    auth=$(ct journalctl -q --since "$journal_mark" -u polkit.service | grep -o 'ONE-SHOT authorization for action [a-zA-Z.]*' | sort | uniq -c)
    echo "   polkit: ${auth:-nothing logged}"
    echo "   cached pages of a 256 MB file: $((cached_before >> 20)) MB before, $((cached_after >> 20)) MB after"
    # With an action of its own for the cache alone, "Normal" asks under that one.
    normal_action='org\.brisolo\.'
    [ "$actions" -ge 2 ] && normal_action='org\.brisolo\.Brisolo\.cache$'
    if [ "$(grep -c . <<<"$auth")" = 1 ] && grep -Eq " 1 ONE-SHOT.* $normal_action" <<<"$auth"; then
      pass "one prompt under Brisolo's action for the cache"
    else
      failc "Normal: expected one authorisation under an org.brisolo action, got: $auth"
    fi
    [ "$cached_after" -lt $((cached_before / 4)) ] && pass "the file's cached pages were dropped" ||
      failc "Normal: the cache was not dropped ($cached_before -> $cached_after bytes)"
    click_obj "$winct" "push button" '^Fertig$' || true
  else
    shot stuck-normal
    failc "Normal: the run did not finish after the password"
  fi
else
  shot no-prompt
  failc "Normal: no polkit-gnome prompt appeared"
fi

window_alive() { ct kill -0 "$winct" 2>/dev/null; }
window_gone() { ! window_alive; }
ensure_window() { window_alive && find_obj "$winct" "push button" '^Normal$' | grep -q . || open_window; }

step "Extrem: the sheet offers the third-party services and the Tk app, no packaged unit"
ensure_window || die "no window for Extrem"
running=$(ct ps -eo pid,user,rss,unit,args --sort=-rss)
grep -E 'vendor|tknote|session\.sh' <<<"$running" | sed 's/^/   running: /'
grep -q tknote <<<"$running" || {
  echo "   the Tk program is gone: $(tail -n2 "$run/out/tknote.log" | paste -sd' ')"
  as_user journalctl --user -q -u 'app-e2e-org.example.TkNote@1.service' | tail -5 | sed 's/^/   /'
}
click_obj "$winct" "push button" '^Extrem$'
if ! waitfor 30 find_obj "$winct" "push button" '^Aufräumen$'; then
  shot no-sheet
  die "Extrem: the sheet did not open"
fi
sleep 0.5
shot sheet
a11y "$winct" >"$run/out/sheet.txt" 2>/dev/null || true
rows=$(awk -F'\t' '$1 == "check box" { print $2 }' "$run/out/sheet.txt")
sed 's/^/   row: /' <<<"$rows"
offered() { grep -q -- "$1" <<<"$rows"; }
missing=()
for n in vendor-sync vendor-keep vendor-stubborn vendor-worker Notizen; do offered "$n" || missing+=("$n"); done
[ ${#missing[@]} -eq 0 ] && pass "the user services (one run by python3) and the Tk app are offered" ||
  failc "not offered: ${missing[*]}"
if offered vendor-agent; then
  pass "the root service vendor-agent (a system unit) is offered to the normal user"
elif need "$has_userpath" "root services from the service manager: vendor-agent is not offered (userpath not in the package)"; then
  failc "the root service vendor-agent is not offered"
fi
# Only a look at running ones says anything.
for u in cron dbus systemd-logind systemd-journald polkit; do
  [ "$(ct systemctl is-active "$u.service" || true)" = active ] || failc "packaged $u.service does not run, nothing to hold back"
done
packaged=$(grep -iE 'dbus|cron|systemd|polkit|brisolo|xfce|openbox|xvfb|at-spi|journal|logind' <<<"$rows" || true)
[ -z "$packaged" ] && pass "no packaged unit (cron, dbus, logind, journald, polkit run), session program or Brisolo itself in the sheet" ||
  failc "offered although packaged or our own: $packaged"

step "Extrem: vendor-keep unticked, the run stops the rest through the service manager"
click_obj "$winct" "check box" '^vendor-keep' || failc "no row for vendor-keep to untick"
# Whatever else the sheet offers is left alone (and shown), so the run ends only ours.
{ grep -vE '^(vendor-|Notizen)' <<<"$rows" || true; } | while IFS= read -r other; do
  [ -n "$other" ] || continue
  echo "   also offered, unticked: $other"
  click_obj "$winct" "check box" "^${other%%,*}," || true
  sleep 0.2
done
sleep 0.3
keep_row=$(a11y "$winct" 2>/dev/null | awk -F'\t' '$1 == "check box" && $2 ~ /^vendor-keep/' || true)
grep -q 'checked' <<<"$(cut -f3 <<<"$keep_row")" && failc "vendor-keep is still ticked: $keep_row"
journal_mark=$(ct date '+%Y-%m-%d %H:%M:%S')
tk_pid=$(as_user systemctl --user show -p MainPID --value 'app-e2e-org.example.TkNote@1.service')
agent_root_pid=$(ct systemctl show -p MainPID --value vendor-agent.service)
# The main thread's system call, ten times a second, and what a screen reader is told.
ct bash -c "while [ ! -e /e2e/out/stop-sampler ]; do printf '%s %s\n' \$(date +%s.%N) \"\$(cut -d' ' -f1 /proc/$winct/task/$winct/syscall 2>/dev/null)\"; sleep 0.1; done" \
  >"$run/out/syscalls.txt" 2>/dev/null &
sampler=$!
click_obj "$winct" "push button" '^Aufräumen$'
as_user python3 /e2e/tests/watch.py "$winct" 90 >"$run/out/watch.txt" 2>/dev/null &
watcher=$!
prompts=0
end=$((SECONDS + 90))
while [ $SECONDS -lt $end ] && kill -0 "$watcher" 2>/dev/null; do
  if [ -n "$(polkit_dialog)" ]; then
    prompts=$((prompts + 1))
    shot prompt-extrem
    answer_prompt
    sleep 1
  fi
  sleep 0.3
done
touch "$run/out/stop-sampler"
wait "$sampler" 2>/dev/null || true
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
rm -f "$run/out/stop-sampler"
shot done-extrem
auth=$(ct journalctl -q --since "$journal_mark" -u polkit.service | grep -o 'ONE-SHOT authorization for action [a-zA-Z.]*' | sort | uniq -c)
echo "   polkit: ${auth:-nothing logged}"
if [ "$prompts" = 1 ] && [ "$(grep -c . <<<"$auth")" = 1 ] && grep -q ' 1 ONE-SHOT.*org\.brisolo\.Brisolo\.clean$' <<<"$auth"; then
  pass "one prompt, under the action for services and the cache"
else
  failc "Extrem: $prompts prompt(s), authorisations: ${auth:-none}"
fi
if window_done "$winct"; then
  pass "the Extrem run finished"
else
  failc "the Extrem run did not finish within 90 s"
fi
note=$(note_of "$winct")
sed 's/^/   remark: /' <<<"$note"
for u in vendor-sync vendor-keep vendor-stubborn vendor-worker; do echo "   $u: $(unit_state "$u.service")"; done
[ "$(unit_state vendor-sync.service)" = "inactive success" ] &&
  pass "vendor-sync (Restart=always) stopped by the user manager: inactive, Result=success" ||
  failc "vendor-sync is $(unit_state vendor-sync.service)"
[ "$(unit_state vendor-worker.service)" = "inactive success" ] && pass "the Python worker stopped: inactive, Result=success" ||
  failc "vendor-worker is $(unit_state vendor-worker.service)"
[ "$(unit_state vendor-keep.service)" = "active success" ] && pass "the unticked vendor-keep still runs" ||
  failc "vendor-keep is $(unit_state vendor-keep.service)"
case $(unit_state vendor-stubborn.service) in
  active*) failc "vendor-stubborn still runs" ;;
  *) pass "vendor-stubborn ended ($(unit_state vendor-stubborn.service))" ;;
esac
if [ "$(unit_state vendor-stubborn.service)" != "inactive success" ]; then
  if grep -q vendor-stubborn <<<"$note"; then
    pass "the remarks name vendor-stubborn, which did not end cleanly"
  elif need "$has_noblock" "a remark for a unit that ended failed (the non-blocking stop is not in the package)"; then
    failc "vendor-stubborn ended $(unit_state vendor-stubborn.service) and no remark names it"
  fi
fi
echo "   vendor-agent (system): $(ct systemctl show -p ActiveState --value vendor-agent.service) $(ct systemctl show -p Result --value vendor-agent.service)"
if [ "$(ct systemctl show -p ActiveState --value vendor-agent.service)" = inactive ]; then
  pass "the root service vendor-agent was stopped through systemd"
elif need "$has_userpath" "stopping the root service (userpath not in the package)"; then
  failc "vendor-agent (pid $agent_root_pid) still runs"
fi

# The main thread: never more than a second in a blocking read or wait, and the window
# answered and moved on while vendor-stubborn took its 6 s.
blocked=$(awk '$2 == 0 || $2 == 61 || $2 == 247 { if (!s) s = $1; if ($1 - s > m) m = $1 - s; next } { s = 0 } END { printf "%.1f", m }' "$run/out/syscalls.txt")
slowest=$(awk '{ if ($2 > m) m = $2 } END { printf "%.2f", m }' "$run/out/watch.txt")
etas=$(awk -F' [|] ' '{ print $2 }' "$run/out/watch.txt" | grep -c . || true)
distinct=$(cut -d' ' -f3- "$run/out/watch.txt" | uniq | wc -l)
echo "   main thread: longest stretch in read/wait $blocked s over $(wc -l <"$run/out/syscalls.txt") samples; slowest answer to the screen reader $slowest s; $distinct different progress/time texts"
if awk -v b="$blocked" -v l="$slowest" 'BEGIN { exit !(b <= 1.0 && l <= 1.0) }' && [ "$distinct" -ge 5 ]; then
  pass "the window kept answering and its progress kept moving while the units stopped"
elif need "$has_noblock" "a window that never blocks while a unit stops (no --no-block stop in the package)"; then
  failc "the main thread blocked ($blocked s in read/wait, $slowest s for an answer, $distinct texts)"
fi

first=$(grep -v '^started' "$run/out/tknote.log" | head -n1 | cut -d' ' -f1)
echo "   Tk app: ${first:-nothing} first ($(grep -v '^started' "$run/out/tknote.log" | cut -d' ' -f1 | paste -sd' '))"
if [ "$first" = WM_DELETE_WINDOW ]; then
  pass "the Tk app got its close request before any signal"
elif need "$has_xres" "a close request for a Tk app (the package does not use X-Resource)"; then
  failc "the Tk app got ${first:-nothing} first, no close request"
fi
click_obj "$winct" "push button" '^Fertig$' || true

# run_normal REMARK-FILE [prompt action]: "Normal" on the window $winct; answers the prompt
# with the password ("answer"), Escape ("cancel") or not at all ("none"); returns once done.
run_normal() {
  local how=$1 end
  click_obj "$winct" "push button" '^Normal$' || return 1
  if [ "$how" != none ]; then
    waitfor 20 polkit_dialog || return 2
    if [ "$how" = answer ]; then
      answer_prompt
    else
      as_user xdotool windowactivate --sync "$(polkit_dialog)" 2>/dev/null || true
      sleep 0.3
      as_user xdotool key Escape
    fi
  fi
  waitfor 40 window_done "$winct" || return 3
}
remarks=()
remember() {  # remember WHAT: keeps the remark of this case and shows it
  local n
  n=$(note_of "$winct" | paste -sd' ')
  echo "   remark ($1): ${n:-none}"
  remarks+=("$1=$n")
  last_note=$n
}

step "a cancelled prompt: nothing done, the cancel remark"
ensure_window || die "no window"
if run_normal cancel; then
  shot done-cancel
  remember cancel
  grep -q 'Passwortabfrage abgebrochen' <<<"$last_note" && pass "cancelling the prompt gives the cancel remark" ||
    failc "cancel: remark is '$last_note'"
  cancel_note=$last_note
  click_obj "$winct" "push button" '^Fertig$' || true
else
  shot stuck-cancel
  failc "cancel: the run did not finish (step $?)"
fi

step "the flush fails after a correct password: its own remark"
ensure_window || die "no window"
ct mount -o remount,bind,ro /proc/sys
if run_normal answer; then
  shot done-flush-failed
  remember flush-failed
  if [ -n "$last_note" ] && [ "$last_note" != "${cancel_note:-}" ]; then
    pass "a failed flush gives a remark of its own"
  elif need "$has_userpath" "a remark for a failed flush (userpath not in the package)"; then
    failc "a failed flush reads '$last_note'"
  fi
  click_obj "$winct" "push button" '^Fertig$' || true
else
  failc "flush failure: the run did not finish (step $?)"
fi
ct mount -o remount,bind,rw /proc/sys

step "a step the helper refuses: its own remark, the unit keeps running"
if need "$has_userpath" "a refused step needs the root service in the sheet (userpath not in the package)" &&
  need "$has_helper" "the helper's own rules (helper not in the package)"; then
  ensure_window || die "no window"
  ct systemctl start vendor-agent.service
  click_obj "$winct" "push button" '^Extrem$'
  if ! waitfor 30 find_obj "$winct" "check box" '^vendor-agent'; then
    failc "refused step: vendor-agent is not in the sheet"
    click_obj "$winct" "push button" '^Abbrechen$' || true
  elif waitfor 30 find_obj "$winct" "push button" '^Aufräumen$'; then
    # Between the scan and the run the program comes to belong to a package: the helper,
    # reading again as root, must refuse it.
    printf '/opt\n/opt/vendor\n/opt/vendor/bin\n/opt/vendor/bin/vendor-agent\n' >"$merged/var/lib/dpkg/info/e2e-vendor.list"
    click_obj "$winct" "push button" '^Keine$'
    sleep 0.3
    click_obj "$winct" "check box" '^vendor-agent'
    sleep 0.3
    click_obj "$winct" "push button" '^Aufräumen$'
    waitfor 20 polkit_dialog && answer_prompt
    if waitfor 40 window_done "$winct"; then
      shot done-refused
      remember refused
      [ "$(ct systemctl show -p ActiveState --value vendor-agent.service)" = active ] &&
        pass "the refused unit still runs" || failc "the helper stopped a unit whose program is packaged"
      if [ -n "$last_note" ] && [ "$last_note" != "${cancel_note:-}" ] && grep -q . <<<"$last_note"; then
        pass "a refused step gives a remark of its own"
      else
        failc "a refused step reads '$last_note'"
      fi
      click_obj "$winct" "push button" '^Fertig$' || true
    else
      failc "refused step: the run did not finish"
    fi
  else
    failc "refused step: no sheet"
  fi
  rm -f "$merged/var/lib/dpkg/info/e2e-vendor.list"
fi

step "started from a terminal with no polkit agent: no stopped process, the no-agent remark"
# One window per user: the desktop's is closed first, or the new one would hand over to it.
if window_alive; then
  click_obj "$winct" "push button" '^Schließen$' || true
  waitfor 10 window_gone || failc "the window did not close from its close button"
fi
ct systemctl start e2e-terminal.service
waitfor 20 test -s "$run/out/terminal-window.pid" || die "the terminal did not start the window"
term_window=$(cat "$run/out/terminal-window.pid")
desk_window=$winct
winct=$term_window
if waitfor 20 find_obj "$winct" "push button" '^Normal$'; then
  shot terminal-window
  ct bash -c "while [ ! -e /e2e/out/stop-sampler ]; do ps -o pid=,stat=,comm= -s \$(ps -o sid= -p $winct) 2>/dev/null; sleep 0.2; done" \
    >"$run/out/terminal-states.txt" 2>/dev/null &
  sampler=$!
  if run_normal none; then
    remember no-agent
    shot done-no-agent
  else
    shot stuck-no-agent
    echo "   no result within 40 s"
    last_note=""
  fi
  touch "$run/out/stop-sampler"
  wait "$sampler" 2>/dev/null || true
  rm -f "$run/out/stop-sampler"
  stopped=$(awk '$2 ~ /^T/ { print $3 "(" $1 ")" }' "$run/out/terminal-states.txt" | sort -u | paste -sd' ')
  if [ -z "$stopped" ] && [ -n "$last_note" ]; then
    pass "no process of the window was stopped (state T never seen)"
  elif need "$has_userpath" "a window without terminal for pkexec (userpath not in the package; stopped: ${stopped:-none})"; then
    failc "processes of the terminal's window were stopped: ${stopped:-none seen, but no result}"
  fi
  if [ -n "$last_note" ] && [ "$last_note" != "${cancel_note:-}" ]; then
    pass "no agent gives a remark of its own"
  elif need "$has_userpath" "a remark for a missing polkit agent (userpath not in the package)"; then
    failc "no agent reads '$last_note'"
  fi
else
  failc "the window started from the terminal did not show"
fi
ct systemctl stop e2e-terminal.service
winct=$desk_window
unique=$(printf '%s\n' "${remarks[@]}" | cut -d= -f2- | { grep . || true; } | sort -u | wc -l)
echo "   remarks seen: ${#remarks[@]}, of them $unique different"
if [ "${#remarks[@]}" -ge 2 ] && [ "$unique" -eq "${#remarks[@]}" ]; then
  pass "each failure read its own remark (${#remarks[@]} cases)"
else
  failc "failures shared a remark: $(printf '[%s] ' "${remarks[@]}")"
fi

step "a press on the window's background leaves it open and on screen"
ensure_window || die "no window"
# The window may be left from before, with its accessible objects but nothing on screen.
waitfor 15 visible_window "$winct" || { shot not-shown; die "the window (pid $winct) shows nothing"; }
eval "$(as_user xdotool getwindowgeometry --shell "$(visible_window "$winct")")"
# Left of the title: nothing there but the background.
bx=$((X + 40)) by=$((Y + 30))
as_user xdotool mousemove "$bx" "$by" click 1
sleep 1.5
if window_alive && [ -n "$(visible_window "$winct")" ]; then
  pass "a click on the background keeps the window"
else
  failc "a click on the background closed the window"
  ensure_window || die "no window"
  eval "$(as_user xdotool getwindowgeometry --shell "$(visible_window "$winct")")"
  bx=$((X + 40)) by=$((Y + 30))
fi
as_user xdotool mousemove "$bx" "$by" mousedown 1 mousemove_relative --sync -- 40 -80 mouseup 1
sleep 1.5
if window_alive && w=$(visible_window "$winct") && [ -n "$w" ]; then
  eval "$(as_user xdotool getwindowgeometry --shell "$w")"
  [ "$Y" -ge 0 ] && [ "$X" -ge 0 ] && pass "a drag upwards keeps the window open and on screen (at $X,$Y)" ||
    failc "the drag left the window partly off screen (at $X,$Y)"
else
  failc "a drag on the background closed the window"
fi
shot after-drag

echo
echo "test-systemd: ${#passed[@]} passed, ${#failed[@]} failed, ${#skipped[@]} skipped in $((SECONDS - t0)) s"
[ ${#skipped[@]} -eq 0 ] || printf '   skipped: %s\n' "${skipped[@]}"
[ ${#failed[@]} -eq 0 ] || { printf '   failed: %s\n' "${failed[@]}"; exit 1; }
