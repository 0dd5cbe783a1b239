#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program in an X server without a window manager, as many shop tills run, and
# types into it with xdotool as a person would:
#  - after a message box, the keys typed next reach only the cell the user sees (and again
#    with a window manager);
#  - a middle-click paste of the X selection, and Qt's Ctrl+D and Ctrl+K, in the
#    product-number cell are edits of the cell like typing, so the key typed after them adds to
#    the text instead of replacing it;
#  - with a drop-down list open, one click on another row's cell closes the list and makes
#    that cell current.
# Usage: input_end_to_end.sh SALES
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
sales=$(realpath "$1")
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=x11_helpers.sh
source "$(dirname "$(realpath "$0")")/x11_helpers.sh"

# Waits up to 10 s until no visible window is named exactly $1.
wait_gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Starts the program in folder $1, with the pointer over its window and the keyboard on it;
# sets $pid, $win and $scale (the window's width over its designed 696 pixels).
start() {
  (cd "$1" && exec "$sales") &
  pid=$!
  win=$(wait_window Form1) || fail "the window Form1 did not appear"
  sleep 1
  local width
  width=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
  scale=$(awk -v w="$width" 'BEGIN { print w / 696 }')
  xdotool mousemove --window "$win" "$(px 300)" "$(px 200)"
  xdotool windowfocus --sync "$win"
  sleep 0.5
}

# A designed length in pixels, scaled as the window is.
px() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%.0f", n * s }'; }

stop() {
  kill -TERM "$pid"
  code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "exit code $code"
}

product_of() { sqlite3 "$1/db2.mdb" "SELECT ifnull(product_no, '<null>') FROM Sale110 WHERE sale_no = '$2'"; }

# After the delete confirmation, the keys typed next reach the visible cell: the rows below
# the deleted one get T4, T5 and T6, each typed into its own cell.
keys_after_a_box() {
  dir="$work/$1"
  make_file "$dir"
  start "$dir"
  xdotool key F2
  xdotool key ctrl+Delete
  box=$(wait_window Confirm) || fail "the delete confirmation did not appear"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_gone Confirm || fail "the confirmation did not close"
  sleep 0.5
  for typed in T4 T5 T6; do
    xdotool type --delay 50 "$typed"
    xdotool key Down
    sleep 0.3
  done
  stop
  [ -z "$(sqlite3 "$dir/db2.mdb" "SELECT 1 FROM Sale110 WHERE sale_no = 'S-1'")" ] ||
    fail "S-1 was not deleted"
  for pair in S-2:T4 S-3:T5 S-4:T6 S-5:P-01; do
    sale=${pair%%:*}
    want=${pair#*:}
    got=$(product_of "$dir" "$sale")
    [ "$got" = "$want" ] || fail "$sale holds '$got', not '$want'"
  done
}

echo "--- without a window manager, keys after a message box reach the cell the user sees"
keys_after_a_box no-wm

echo "--- a middle-click paste, Ctrl+D and Ctrl+K in the product-number cell are edits like typing"
dir="$work/paste"
make_file "$dir"
printf 'Q-9' | xclip -selection primary -i -quiet &
sleep 0.5
start "$dir"
xdotool key F2
# The left edge of the first row's product-number cell, where the open editor lies: the grid
# starts at (16, 64), below its title row, after the 11-pixel indicator column.
title=$(px 18)
xdotool mousemove --window "$win" "$(px 32)" "$(( $(px 64) + title + $(px 8) ))"
xdotool click 2
sleep 0.3
xdotool type --delay 50 7
xdotool key Down
sleep 0.3
# Qt's Emacs-style keys of the X11 keyboard scheme: Ctrl+D deletes the next character, Ctrl+K
# the rest of the line.
xdotool key F2 Home ctrl+d
xdotool type --delay 50 7
xdotool key Down
sleep 0.3
xdotool key F2 Home Right ctrl+k
xdotool type --delay 50 7
xdotool key Down
sleep 0.3
stop
for pair in S-1:Q-97P-01 S-2:7-02 S-3:P7 S-4:P-02; do
  sale=${pair%%:*}
  want=${pair#*:}
  got=$(product_of "$dir" "$sale")
  [ "$got" = "$want" ] || fail "$sale holds '$got', not '$want'"
done

echo "--- with a drop-down list open, one click on another row's cell closes it and moves there"
dir="$work/list"
make_file "$dir"
start "$dir"
xdotool key F2 alt+Down
sleep 0.5
# The colour cell of the third row, right of the list that drops down from the first row.
title=$(px 18)
xdotool mousemove --window "$win" "$(px 330)" "$(( $(px 64) + title + $(px 18) * 2 + $(px 8) ))"
xdotool click 1
sleep 0.3
# Home goes to the product-number cell of the row the click made current, and the typed key
# replaces its text.
xdotool key Home
xdotool type --delay 50 Z
xdotool key Down
sleep 0.3
stop
for pair in S-1:P-01 S-2:P-02 S-3:Z S-4:P-02; do
  sale=${pair%%:*}
  want=${pair#*:}
  got=$(product_of "$dir" "$sale")
  [ "$got" = "$want" ] || fail "$sale holds '$got', not '$want'"
done

echo "--- with a window manager too"
openbox >/dev/null 2>&1 &
sleep 1
keys_after_a_box wm

echo "1 passed, 0 failed"
