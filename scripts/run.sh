#!/usr/bin/env bash
# Starts Brisolo the way a user would. Without a display, a virtual one is started first.
set -euo pipefail
program=${1:?usage: run.sh PATH_TO_BRISOLO}
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$(dirname "$0")/with-session.sh" "$program"
fi
exec "$program"
