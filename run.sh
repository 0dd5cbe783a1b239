#!/usr/bin/env bash
# Installs what is missing, builds in Release, prepares demo/ with a demo database and starts
# the program there (it opens db2.mdb in its working directory).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh Release
mkdir -p demo
[ -e demo/db2.mdb ] || build-release/tools/salesdb create demo/db2.mdb
cd demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under xvfb-run (nothing will be visible)." >&2
  exec xvfb-run -a ../build-release/app/sales "$@"
fi
exec ../build-release/app/sales "$@"
