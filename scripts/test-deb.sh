#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian root and checks it as a user would meet
# it: apt pulls in every dependency, the files land where the desktop looks, polkit knows the
# action, the program starts as agent and as window under a virtual X server, pkexec runs the
# helper as root under the action, and a purge leaves nothing of the package behind. Not part
# of "make test": the first run of a release downloads a base system and the Qt dependencies.
#
#   sudo bash scripts/test-deb.sh [RELEASE] [path/to/brisolo_VERSION_ARCH.deb] [--keep]
#
# RELEASE (bookworm, trixie; default: this machine's) names the root. Without a path the
# package is built for that release first: with "make deb" here when it is this machine's,
# else with "make deb" in a fresh root of it (test-in-root.sh). The root is an overlay of the
# pristine root that root-lib.sh keeps under /var/cache/brisolo. --keep leaves the overlay's
# layers (build/test-deb/RELEASE/layers). Needs root (chroot, mounts) and a Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/root-lib.sh
[ "$(id -u)" -eq 0 ] || { echo "test-deb: needs root" >&2; exit 1; }

release="" deb="" keep=0
for a in "$@"; do
  case $a in
    --keep) keep=1 ;;
    *.deb) deb=$a ;;
    *) release=$a ;;
  esac
done
[ -n "$release" ] || release=$(host_release)
work=$PWD/build/test-deb/$release
root=$work/root
user=tester

if [ -z "$deb" ]; then
  mkdir -p "$work"
  if [ "$release" = "$(host_release)" ]; then
    make deb JOBS="${JOBS:-4}" >"$work/make-deb.log" 2>&1 ||
      { tail -30 "$work/make-deb.log"; echo "test-deb: FAIL: make deb" >&2; exit 1; }
    debs=build/deb
  else
    bash scripts/test-in-root.sh "$release" deb >"$work/make-deb.log" 2>&1 ||
      { tail -30 "$work/make-deb.log"; echo "test-deb: FAIL: make deb in a $release root" >&2; exit 1; }
    debs=build/in-root/$release/out
  fi
  awk '/^lintian:$/ { on = 1 } on && !/\.deb$/ && !/^test-in-root:/' "$work/make-deb.log"
  deb=$(ls "$debs"/brisolo_*_*.deb | grep -v dbgsym | head -n1)
fi
deb=$(realpath "$deb")
# From here on in private mount and pid namespaces: no mount or process outlives the check.
enter_namespaces "$release" "$deb" $([ "$keep" -eq 1 ] && echo --keep)

step() { echo "== $*"; }
fail() { echo "test-deb: FAIL: $*" >&2; exit 1; }

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  root_down "$root"
  # Only an unmounted tree is removed: a live /dev or /proc below it must never be deleted.
  if [ "$keep" -eq 0 ]; then root_remove "$root" && rm -rf "$work/layers"; fi
}
trap cleanup EXIT

in_root() { (in_root_exec "$@"); }  # replaces root-lib.sh's, which takes the root first
# exec: started in the background, the recorded pid is then the program's own.
in_root_exec() { exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

step "a fresh $release root"
pristine=$(ensure_pristine "$release")
root_remove "$root" && rm -rf "$work/layers"
root_up "$pristine" "$root"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
before=$(in_root dpkg-query -W -f='${Package}\n' | sort)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 || { tail -30 "$work/install.log"; fail "install"; }
after=$(in_root dpkg-query -W -f='${Package}\n' | sort)
echo "   pulled in $(comm -13 <(echo "$before") <(echo "$after") | wc -l) packages"
in_root dpkg-query -W -f='${Status}\n' brisolo | grep -q 'install ok installed' || fail "not installed"

step "files where the desktop looks"
window=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/brisolo/brisolo-window
tray=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/brisolo/brisolo-tray
files=(
  /usr/bin/brisolo
  "$window"
  "$tray"
  /usr/libexec/brisolo/brisolo-helper
  /usr/share/applications/org.brisolo.Brisolo.desktop
  /usr/share/icons/hicolor/scalable/apps/org.brisolo.Brisolo.svg
  /usr/share/icons/hicolor/symbolic/apps/org.brisolo.Brisolo-symbolic.svg
  /usr/share/metainfo/org.brisolo.Brisolo.metainfo.xml
  /usr/share/polkit-1/actions/org.brisolo.Brisolo.policy
  /usr/share/man/man1/brisolo.1.gz
)
for f in "${files[@]}"; do [ -e "$root$f" ] || fail "$f missing"; done
owned=$(in_root dpkg -L brisolo)
for f in "${files[@]}"; do grep -qx "$f" <<<"$owned" || fail "$f not owned by the package"; done
in_root ldd /usr/bin/brisolo /usr/libexec/brisolo/brisolo-helper "$window" "$tray" | grep 'not found' && fail "unresolved libraries"

step "polkit shows the action"
mkdir -p "$root/run/dbus"
in_root_exec dbus-daemon --system --nofork --nopidfile >"$work/system-bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$root/run/dbus/system_bus_socket" ] && break; sleep 0.05; done
in_root_exec /usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
pids+=($!)
# Two actions on the one helper, told apart by its first argument.
for pair in "clean:mode=services:Brisolo m.{1,2}chte die ausgew.{1,2}hlten Systemdienste beenden und den Dateicache leeren\\." \
            "cache:mode=cache:Brisolo m.{1,2}chte den Dateicache leeren\\. Es werden keine"; do
  id=org.brisolo.Brisolo.${pair%%:*} rest=${pair#*:}
  argv1=${rest%%:*} message=${rest#*:}
  action=""
  for _ in $(seq 100); do
    action=$(in_root pkaction --verbose --action-id "$id" 2>/dev/null) && break
    sleep 0.1
  done
  echo "$action" | sed 's/^/   /'
  # pkaction prints in the C locale, so the umlauts come out as "?".
  grep -Eq "message: +$message" <<<"$action" || fail "pkaction does not show the message of $id"
  grep -q 'implicit active: *auth_admin$' <<<"$action" || fail "$id does not ask for an administrator"
  grep -q 'exec.path -> /usr/libexec/brisolo/brisolo-helper' <<<"$action" || fail "$id not bound to the helper"
  grep -q "exec.argv1 -> $argv1" <<<"$action" || fail "$id not bound to the argument $argv1"
done

step "brisolo starts as agent and as window under Xvfb"
in_root useradd --create-home --shell /bin/bash "$user"
uid=$(in_root id -u "$user")
gid=$(in_root id -g "$user")
install -d -m 0700 -o "$uid" -g "$gid" "$root/run/user/$uid"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(head -n1 "$work/display")"
# The user's session bus, with its socket inside the root so the chrooted program finds it.
setpriv --reuid="$uid" --regid="$gid" --clear-groups \
  dbus-daemon --session --nofork --address="unix:path=$root/tmp/session-bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$root/tmp/session-bus" ] && break; sleep 0.05; done

run_as_user() {  # log, then the command; records the pid
  local log=$1
  shift
  chroot --userspec="$uid:$gid" "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME="/home/$user" USER="$user" DISPLAY="$display" XDG_RUNTIME_DIR="/run/user/$uid" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/session-bus "$@" >"$log" 2>&1 &
  started=$!
  pids+=("$started")
}
# Both modes are tried even when the first fails, so one run shows everything that is wrong.
failed=()
for mode in agent window; do
  args=()
  [ "$mode" = window ] && args=(--ui)
  run_as_user "$work/$mode.log" /usr/bin/brisolo "${args[@]}"
  sleep 4
  if ! kill -0 "$started" 2>/dev/null; then
    wait "$started" && status=0 || status=$?
    sed 's/^/   /' "$work/$mode.log"
    echo "   $mode ended within 4 s (status $status)"
    failed+=("$mode ended")
    continue
  fi
  if [ "$mode" = agent ]; then
    # No panel here: the agent went on to the classic tray icon's program, same pid.
    [ "$(readlink "/proc/$started/exe")" = "$root$tray" ] || failed+=("the agent without a panel is not on $tray")
  fi
  if [ "$mode" = window ]; then
    # Seen from outside the root, the mapped file's path starts with the root's.
    [ "$(readlink "/proc/$started/exe")" = "$root$window" ] || failed+=("the window is not $window")
    # A look at what the window drew, for the person running the check.
    import -display "$display" -window root "$work/window.png" 2>/dev/null || true
  fi
  kill "$started"
  wait "$started" 2>/dev/null || true
  echo "   $mode ran 4 s (pid $started)"
  if grep -Eiq 'is not installed|could not load|cannot open shared|failed to load|not found' "$work/$mode.log"; then
    sed 's/^/   /' "$work/$mode.log"
    failed+=("$mode reports missing parts")
  fi
  if [ "$mode" = agent ]; then
    # On its first start the agent registers itself to start at login, with the installed
    # program's absolute path.
    entry=$(grep -l -s 'brisolo' "$root/home/$user/.config/autostart/"*.desktop | head -n1 || true)
    if [ -z "$entry" ]; then
      failed+=("the agent registered no login item")
    elif ! grep -Eq '^Exec="?/usr/bin/brisolo"?( |$)' "$entry"; then
      failed+=("login item does not start /usr/bin/brisolo: $(grep ^Exec "$entry")")
    else
      echo "   login item ${entry#"$root"}: $(grep ^Exec= "$entry")"
    fi
  fi
done
[ ${#failed[@]} -eq 0 ] || fail "$(IFS=';'; echo "${failed[*]}")"

step "pkexec runs the helper as root under the action"
# A rule that grants Brisolo's two actions without a password stands in for the polkit agent
# a desktop has: it proves that pkexec maps the helper and its first argument to an action
# and runs it as root.
rule=$root/etc/polkit-1/rules.d/49-package-check.rules
cat >"$rule" <<RULE
polkit.addRule(function (action, subject) {
  if ((action.id == "org.brisolo.Brisolo.cache" || action.id == "org.brisolo.Brisolo.clean") &&
      subject.user == "$user") return polkit.Result.YES;
});
RULE
sleep 1  # polkitd rereads its rules when the folder changes
as_user_status() {
  chroot --userspec="$uid:$gid" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
    pkexec --disable-internal-agent "$@" >>"$work/pkexec.log" 2>&1 && echo 0 || echo $?
}
status=$(as_user_status /usr/libexec/brisolo/brisolo-helper mode=cache flush)
[ "$status" = 0 ] || { cat "$work/pkexec.log"; fail "pkexec of the helper for the cache answered $status"; }
status=$(as_user_status /usr/libexec/brisolo/brisolo-helper mode=services 'unit=a"b' flush)
grep -q 'abgelehnt: Eintrag 2' "$work/pkexec.log" || fail "the helper under pkexec did not refuse a hostile label"
# Anything else through pkexec still needs an administrator's password, which nobody gives.
status=$(as_user_status /bin/true)
[ "$status" != 0 ] || fail "the rule reached beyond the actions"
echo "   helper through pkexec: flush done, hostile label refused; other programs still refused ($status)"
rm -f "$rule"

step "apt-get purge brisolo"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brisolo >"$work/purge.log" 2>&1 ||
  { tail -20 "$work/purge.log"; fail "purge"; }
for f in "${files[@]}"; do [ ! -e "$root$f" ] || fail "$f left behind"; done
# Anything of ours outside the user's home (what the user's own session wrote stays theirs).
left=$(cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./home -o -path ./tmp \) -prune \
  -o \( -iname '*brisolo*' -print \) | grep -v '^./var/cache/apt/archives/' || true)
[ -z "$left" ] || fail "left behind: $left"
in_root dpkg-query -W -f='${Status}\n' brisolo 2>/dev/null | grep -q 'installed' && fail "still known to dpkg"
echo "test-deb: all checks passed"
