#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program in a real X server with a window manager and finds sales with the find
# bar as a person does: Ctrl+F, typing, F3 past the last sale, Esc back to the grid, a find
# that must save the changed row first. What the program did is read back from the file: the
# rows changed by typing where the find left the user, and nothing else; no box appeared;
# Alt+F4 ends the program with exit code 0. Once over a file whose product numbers have an
# index, once over one without; then read through the accessibility bus as a screen reader
# reads it (find_reader.py).
# Usage: find_end_to_end.sh SALES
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

boxes() { xdotool search --onlyvisible --name '^sales$' 2>/dev/null || true; }

# Each key is given time to be handled (and a search beside the window to answer) before the
# next: a key pressed before an answer arrives would start from where the grid stood.
key() {
  xdotool key --clearmodifiers "$@"
  sleep 1
}
typed() {
  xdotool type --delay 150 "$1"
  sleep 1.5
}

run() {
  local name=$1 index=$2
  echo "--- $name"
  local dir="$work/$name"
  make_file "$dir"
  sqlite3 "$dir/db2.mdb" "
    DELETE FROM Sale110;
    INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES
      ('S-1', 'C-111', 1), ('S-2', 'P-01', 1), ('S-3', 'c-112', 1), ('S-4', 'P-02', 1),
      ('S-5', 'C-121', 1), ('S-6', 'P-01', 1), ('S-7', 'C-113', 1), ('S-8', 'P-02', 1);"
  [ "$index" = yes ] && sqlite3 "$dir/db2.mdb" "CREATE INDEX sale_product ON Sale110 (product_no)"
  (cd "$dir" && exec "$sales") &
  local pid=$!
  local win
  # A busy machine may take a while to show the first window: three of the helper's waits.
  win=$(wait_window Form1 || wait_window Form1 || wait_window Form1) ||
    fail "$name: the window Form1 did not appear"
  xdotool windowactivate --sync "$win"
  sleep 0.5
  # Ctrl+F, then c-12: S-5. Esc, and the grid takes a typed Z into that sale's product number.
  key ctrl+f
  typed c-12
  key Escape
  typed Z
  # Ctrl+F again, c-11 over the selected text: S-7, after S-5 is saved with Z.
  key ctrl+f
  typed c-11
  # F3 after S-7 passes the last sale: S-1. Esc, Y typed there and saved by Down.
  key F3
  key Escape
  typed Y
  key Down
  [ -z "$(boxes)" ] || fail "$name: a box appeared"
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
  local code=0
  timeout 20 tail --pid="$pid" -f /dev/null || fail "$name: the program did not end after Alt+F4"
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "$name: exit code $code"
  local got
  got=$(sqlite3 "$dir/db2.mdb" "SELECT group_concat(sale_no || '=' || product_no, ' ') FROM Sale110")
  [ "$got" = "S-1=Y S-2=P-01 S-3=c-112 S-4=P-02 S-5=Z S-6=P-01 S-7=C-113 S-8=P-02" ] ||
    fail "$name: the file holds $got"
}

run indexed yes
run scanned no

echo "--- read through the accessibility bus"
start_accessibility_bus
make_file "$work/reader"
(cd "$work/reader" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$sales") &
pid=$!
win=$(wait_window Form1 || wait_window Form1 || wait_window Form1) ||
  fail "reader: the window Form1 did not appear"
timeout 10 xdotool windowfocus --sync "$win" || fail "reader: the window did not take the keyboard"
timeout 150 /usr/bin/python3 "$here/find_reader.py" "$win" || fail "reader: the screen reader's checks"
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "reader: exit code $code"
echo "1 passed, 0 failed"
