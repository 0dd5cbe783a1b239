#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program under an X server with a window manager while another program, the
# sqlite3 shell, uses its db2.mdb, in both journal modes (rollback journal and write-ahead
# log), and reads each message box as a screen reader does (over the accessibility bus):
#  - the shell opens and closes the file and saves a sale while the window is open; the window
#    then saves a sale and is killed: both sales are in the file;
#  - a sale the shell changed after the window read it: the window's save is refused in one
#    box, and the shell's change stays;
#  - the file moved away and another put in its place under the open window: one box says
#    so, and neither file takes the window's change.
# Usage: file_end_to_end.sh SALES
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
openbox >/dev/null 2>&1 &
sleep 1

# Starts the program in folder $1 with the keyboard on its window; sets $pid and $win.
start() {
  (cd "$1" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$sales") &
  pid=$!
  win=$(wait_window Form1) || fail "the window Form1 did not appear"
  xdotool windowactivate --sync "$win"
  sleep 1
}

stop() {
  kill -TERM "$pid"
  code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "exit code $code"
}

# How many message boxes (captioned with the program's title) are on screen.
boxes() { xdotool search --onlyvisible --name '^sales$' 2>/dev/null | wc -l; }

# Waits for the one message box, checks that no second one follows, prints its text and
# closes it with Enter.
one_box() {
  local box
  box=$(wait_window sales) || fail "no message box appeared"
  sleep 1.5
  [ "$(boxes)" = 1 ] || fail "$(boxes) message boxes are open"
  timeout 20 /usr/bin/python3 "$here/message_boxes.py"
  xdotool windowfocus --sync "$box" key Return
  sleep 1.5
  [ "$(boxes)" = 0 ] || fail "another box followed: $(boxes) open"
}

sql() { sqlite3 -bail -cmd '.timeout 5000' "$@"; }
product_of() { sql "$1" "SELECT ifnull(product_no, '<null>') FROM Sale110 WHERE sale_no = '$2'"; }

for mode in delete wal; do
  echo "--- $mode: another program opens, saves and closes; the window saves and is killed"
  dir="$work/$mode"
  make_file "$dir"
  sql "$dir/db2.mdb" "PRAGMA journal_mode=$mode" >/dev/null
  start "$dir"
  [ "$(sql "$dir/db2.mdb" 'SELECT count(*) FROM Sale110')" = 5 ] || fail "the shell reads wrong"
  sql "$dir/db2.mdb" "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES ('T-1', 'P-02', 1)"
  if [ "$mode" = wal ] && [ ! -e "$dir/db2.mdb-wal" ]; then
    fail "the log the window writes into was deleted"
  fi
  xdotool type --delay 50 W1
  xdotool key Down
  sleep 1
  kill -KILL "$pid"
  wait "$pid" || true
  [ "$(product_of "$dir/db2.mdb" S-1)" = W1 ] || fail "the window's save is lost: S-1 holds $(product_of "$dir/db2.mdb" S-1)"
  [ "$(product_of "$dir/db2.mdb" T-1)" = P-02 ] || fail "the other program's sale is lost"
  [ "$(sql "$dir/db2.mdb" 'PRAGMA integrity_check')" = ok ] || fail "the file is damaged"

  echo "--- $mode: a sale another program changed after the window read it is refused once"
  start "$dir"
  sql "$dir/db2.mdb" "UPDATE Sale110 SET product_no = 'THEIRS' WHERE sale_no = 'S-1'"
  xdotool type --delay 50 MINE
  xdotool key Down
  text=$(one_box)
  grep -q "Another program changed this row of 'Sale110' since it was read; nothing was saved" \
    <<<"$text" || fail "the box says: $text"
  xdotool key Escape
  sleep 0.3
  stop
  [ "$(product_of "$dir/db2.mdb" S-1)" = THEIRS ] || fail "the other program's change was overwritten"

  echo "--- $mode: the file moved away and another put in its place under the open window"
  start "$dir"
  mv "$dir/db2.mdb" "$dir/moved.mdb"
  make_file "$work/$mode-other"
  sql "$work/$mode-other/db2.mdb" "PRAGMA journal_mode=$mode" >/dev/null
  mv "$work/$mode-other/db2.mdb" "$dir/db2.mdb"
  xdotool type --delay 50 LOST
  xdotool key Down
  text=$(one_box)
  grep -q "The database file '$dir/db2.mdb' was moved, replaced or deleted while the program was running; nothing was saved" \
    <<<"$text" || fail "the box says: $text"
  xdotool key Escape
  sleep 0.3
  stop
  [ "$(product_of "$dir/moved.mdb" S-1)" = THEIRS ] || fail "the moved file took the change"
  [ "$(product_of "$dir/db2.mdb" S-1)" = P-01 ] || fail "the file in its place took the change"
  [ "$(sql "$dir/db2.mdb" 'SELECT count(*) FROM Sale110')" = 5 ] || fail "the new file's sales changed"
  [ "$(sql "$dir/db2.mdb" 'PRAGMA integrity_check')" = ok ] || fail "the new file is damaged"
  [ "$(sql "$dir/moved.mdb" 'PRAGMA integrity_check')" = ok ] || fail "the moved file is damaged"
done
echo "1 passed, 0 failed"
