#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program under an X server with a D-Bus session and the accessibility bus, and
# reads it as a screen reader does (screen_reader.py): the table, moving, editing, both lists,
# the looked-up values and the delete confirmation; then checks what the file holds.
# Usage: accessibility_end_to_end.sh SALES
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi
sales=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"

start_accessibility_bus

make_file "$work/a"

(cd "$work/a" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$sales") &
pid=$!
win=$(wait_window Form1) || fail "the window Form1 did not appear"
timeout 10 xdotool windowfocus --sync "$win" || fail "the window did not take the keyboard"
timeout 150 /usr/bin/python3 "$here/screen_reader.py" "$win" || fail "the screen reader's checks"

kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "exit code $code"
got=$(sqlite3 "$work/a/db2.mdb" "SELECT product_no FROM Sale110 WHERE sale_no = 'S-2'")
[ "$got" = "P-02" ] || fail "S-2 holds '$got', not P-02 of the picked colour"
[ "$(sqlite3 "$work/a/db2.mdb" 'SELECT count(*) FROM Sale110')" = 5 ] ||
  fail "the cancelled confirmation deleted a row"
echo "1 passed, 0 failed"
