#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program in a real X server with a window manager and a D-Bus session with the
# accessibility bus, and reads its status line as a screen reader does (position_reader.py):
# the position after moves and a new row, and after another program (the sqlite3 shell) adds
# sales to the file. Alt+F4 then ends the program with exit code 0.
# Usage: position_end_to_end.sh SALES
set -euo pipefail
here=$(dirname "$(realpath "$0")")
if [ -z "${STAGE:-}" ]; then
  export STAGE=session
  exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi
sales=$(realpath "$1")
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"

openbox >/dev/null 2>&1 &
sleep 1
start_accessibility_bus
make_file "$work/reader"
(cd "$work/reader" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$sales") &
pid=$!
win=$(wait_window Form1 || wait_window Form1 || wait_window Form1) ||
  fail "the window Form1 did not appear"
timeout 10 xdotool windowfocus --sync "$win" || fail "the window did not take the keyboard"
timeout 150 /usr/bin/python3 "$here/position_reader.py" "$win" "$work/reader/db2.mdb" ||
  fail "the screen reader's checks"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
code=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end after Alt+F4"
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "position end to end: all checks passed"
