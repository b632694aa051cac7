#!/usr/bin/env bash
# Asks the running polkit authority about our action. Needs a system bus with polkitd and the
# action installed where polkitd reads actions (the package does that); skips otherwise.
set -euo pipefail
helper=$1
skip() { echo "SKIP: $*"; exit 77; }

command -v pkaction >/dev/null || skip "no pkaction"
[ -S /run/dbus/system_bus_socket ] || skip "no system bus"
pkaction --action-id org.freedesktop.policykit.exec >/dev/null 2>&1 || skip "no polkitd on the system bus"
[ -f /usr/share/polkit-1/actions/org.brisolo.Brisolo.policy ] || skip "action not installed here"

check() {
  local action=$1 argv1=$2 message=$3 out setting
  out=$(LC_ALL=C.UTF-8 pkaction --verbose --action-id "$action")
  echo "$out"
  grep -q "message:.*$message" <<<"$out"
  for setting in any inactive active; do
    grep -Eq "implicit $setting: +auth_admin\$" <<<"$out"
  done
  grep -q "org.freedesktop.policykit.exec.path -> $helper" <<<"$out"
  grep -q "org.freedesktop.policykit.exec.argv1 -> $argv1" <<<"$out"
}
check org.brisolo.Brisolo.cache mode=cache 'Brisolo möchte den Dateicache leeren\. Es werden keine'
check org.brisolo.Brisolo.clean mode=services \
  'Brisolo möchte die ausgewählten Systemdienste beenden und den Dateicache leeren\.'
