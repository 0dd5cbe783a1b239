#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program in a real X server with a window manager and drives it as a person
# would: start, look, close with Alt+F4; its icon; a missing database; the database chosen on
# the command line, in the environment or in the shop folder; the first start from the menu
# with no database in the shop folder, its reports read as a screen reader reads them (over
# the accessibility bus); SIGTERM; no display. Leaves a screenshot of the window on the demo
# database in the build folder.
# Usage: end_to_end.sh SALES SALESDB BUILD_DIR
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi
sales=$(realpath "$1")
salesdb=$(realpath "$2")
build=$(realpath "$3")
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
here=$(dirname "$(realpath "$0")")
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"
start_accessibility_bus
openbox >/dev/null 2>&1 &
sleep 1

# Waits up to 20 s for a window named exactly $1 that the window manager manages (it has a
# WM_STATE, shown or not) and prints its id.
wait_managed() {
  local id
  for _ in $(seq 1 400); do
    for id in $(xdotool search --name "^$1\$" 2>/dev/null || true); do
      xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' && { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  return 1
}

# The window manager's state of window $1: Normal or Iconic.
wm_state() {
  xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'
}

# The frame around window $1 as the screen shows it: "X,Y WIDTHxHEIGHT".
frame_of() {
  local info x y w h l=0 r=0 t=0 b=0 extents
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
  [ -n "$extents" ] && read -r l r t b <<<"$extents"
  echo "$((x - l)),$((y - t)) $((w + l + r))x$((h + t + b))"
}

# Waits for process $1 to end; its exit code is left in $code.
wait_exit() {
  code=0
  wait "$1" || code=$?
}

echo "--- a normal run on the demo database, closed with Alt+F4"
mkdir "$work/demo"
"$salesdb" create "$work/demo/db2.mdb" >/dev/null
before=$(sqlite3 "$work/demo/db2.mdb" 'select count(*) from Sale110')
(cd "$work/demo" && exec "$sales") &
pid=$!
win=$(wait_window Form1) || fail "the window Form1 did not appear"
sleep 1
[ "$(frame_of "$win")" = "192,114 696x480" ] || fail "the window's frame is $(frame_of "$win")"
import -window root "$build/screenshot.png" 2>/dev/null || true
# The window carries the class the menu entry names (StartupWMClass) and the program's icon,
# at the sizes the desktop picks from.
[ "$(xprop -id "$win" WM_CLASS)" = 'WM_CLASS(STRING) = "sales", "sales"' ] \
  || fail "the window's class (the menu entry's StartupWMClass) is $(xprop -id "$win" WM_CLASS)"
icons=$(xprop -len 100000000 -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 48 256; do
  grep -q "Icon ($size x $size)" <<<"$icons" || fail "the window's icons are: $icons"
done
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_exit $pid
[ "$code" = 0 ] || fail "exit code $code after closing the window"
after=$(sqlite3 "$work/demo/db2.mdb" 'select count(*) from Sale110')
[ "$before" = "$after" ] || fail "the sales table changed by a run without edits"
[ "$(sqlite3 "$work/demo/db2.mdb" 'pragma integrity_check')" = ok ] || fail "integrity"

for start in "-iconic" "-qwindowstate minimized"; do
  echo "--- started with $start: minimised, never drawn; restored, at its place and size"
  (cd "$work/demo" && exec "$sales" $start) &
  pid=$!
  win=$(wait_managed Form1) || fail "the window Form1 was not created"
  for _ in $(seq 1 10); do
    [ "$(wm_state "$win")" = Iconic ] || fail "started $start, the window is $(wm_state "$win")"
    xwininfo -id "$win" | grep -q "Map State: IsUnMapped" || fail "started $start, it is drawn"
    sleep 0.1
  done
  xdotool windowactivate --sync "$win"
  [ "$(wm_state "$win")" = Normal ] || fail "restoring left the window $(wm_state "$win")"
  sleep 0.5
  [ "$(frame_of "$win")" = "192,114 696x480" ] || fail "restored at $(frame_of "$win")"
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
  wait_exit $pid
  [ "$code" = 0 ] || fail "exit code $code after starting $start"
done

echo "--- started maximised; restored, at its place and size without a jump"
(cd "$work/demo" && exec "$sales" -qwindowstate maximized) &
pid=$!
win=$(wait_window Form1) || fail "the window Form1 did not appear"
sleep 1
xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_HORZ || fail "not maximised"
# A double click on the title bar restores it, as a person would.
xdotool mousemove 512 5 click --repeat 2 --delay 100 1
for _ in $(seq 1 50); do
  xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_HORZ || break
  sleep 0.05
done
frames=""
for _ in $(seq 1 20); do
  frames+="$(frame_of "$win");"
  sleep 0.05
done
expected=$(printf '192,114 696x480;%.0s' $(seq 1 20))
[ "$frames" = "$expected" ] || fail "restored through: $frames"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_exit $pid
[ "$code" = 0 ] || fail "exit code $code after starting maximised"

echo "--- a missing database: three reports, then the window"
mkdir "$work/empty"
(cd "$work/empty" && exec "$sales") &
pid=$!
for n in 1 2 3; do
  box=$(wait_window sales) || fail "error report $n did not appear"
  xdotool windowactivate --sync "$box" key Return
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^sales$' >/dev/null 2>&1 || break
    sleep 0.1
  done
done
win=$(wait_window Form1) || fail "the window did not open after the reports"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_exit $pid
[ "$code" = 0 ] || fail "exit code $code after a missing database"
[ ! -e "$work/empty/db2.mdb" ] || fail "a database file was created"

echo "--- SIGTERM while a start-up report is on screen: killed by it, the default way"
(cd "$work/empty" && exec "$sales") &
pid=$!
wait_window sales >/dev/null || fail "the start-up report did not appear"
kill -TERM $pid
wait_exit $pid
[ "$code" = 143 ] || fail "exit code $code after SIGTERM during a start-up report"

echo "--- the database chosen elsewhere opens without a report, from a folder without db2.mdb"
mkdir -p "$work/xdg/org.shopsales.Sales"
cp "$work/demo/db2.mdb" "$work/xdg/org.shopsales.Sales/db2.mdb"
for how in "--database=$work/demo/db2.mdb" "SALES_DATABASE=$work/demo/db2.mdb" \
  "XDG_DATA_HOME=$work/xdg --shop-folder" \
  "SALES_DATABASE=$work/demo/db2.mdb XDG_DATA_HOME=$work/nowhere --shop-folder" \
  "SALES_DATABASE=$work/nowhere/db2.mdb --database $work/demo/db2.mdb"; do
  echo "    $how"
  read -r -a words <<<"$how"
  arguments=()
  environment=()
  for word in "${words[@]}"; do
    if [[ $word == *=* && $word != --* ]]; then environment+=("$word"); else arguments+=("$word"); fi
  done
  (cd "$work/empty" && exec env "${environment[@]}" "$sales" "${arguments[@]}") &
  pid=$!
  win=$(wait_window Form1) || fail "$how: the window did not appear (a report of the file?)"
  [ -z "$(xdotool search --onlyvisible --name '^sales$' 2>/dev/null)" ] || fail "$how: a report"
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
  wait_exit $pid
  [ "$code" = 0 ] || fail "exit code $code with $how"
done
[ ! -e "$work/empty/db2.mdb" ] || fail "a database file was created in the working folder"

echo "--- the first start from the menu, nothing in the shop folder: the connection's report says"
echo "    where it looked and how to put a database there; the datasets' reports are the engine's"
folder=$work/fresh/org.shopsales.Sales
missing="Could not find file '$folder/db2.mdb'"
first="$missing

sales looked for the shop's database, db2.mdb, in the shop folder $folder.
To try the program on a demo database there, run:
    mkdir -p $folder
    salesdb create $folder/db2.mdb
Or put the shop's database there as db2.mdb, or a symbolic link to it. Several tills share one \
database on a PostgreSQL server, never a file on a network folder: start sales with --database \
and the server (see sales --help)."
(cd "$work/empty" && XDG_DATA_HOME=$work/fresh QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  QT_ACCESSIBILITY=1 exec "$sales" --shop-folder) &
pid=$!
for expected in "$first" "$missing" "$missing"; do
  box=$(wait_window sales) || fail "a start-up report did not appear"
  # The box's text reaches the bus once the box is shown; read until it is there.
  for _ in $(seq 1 40); do
    shown=$(timeout 20 /usr/bin/python3 "$here/message_boxes.py")
    [ -n "$shown" ] && break
    sleep 0.25
  done
  [ "$shown" = "$expected" ] || fail "the report reads:
$shown
and not:
$expected"
  xdotool windowactivate --sync "$box" key Return
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^sales$' >/dev/null 2>&1 || break
    sleep 0.1
  done
done
win=$(wait_window Form1) || fail "the window did not open after the reports"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_exit $pid
[ "$code" = 0 ] || fail "exit code $code after the first start"
[ ! -e "$work/fresh" ] || fail "something was made in the shop folder"
echo "    the commands the report gives make a database the menu entry opens"
mkdir -p "$folder"
"$salesdb" create "$folder/db2.mdb" >/dev/null
(cd "$work/empty" && XDG_DATA_HOME=$work/fresh exec "$sales" --shop-folder) &
pid=$!
win=$(wait_window Form1) || fail "the window did not appear on the shop folder's new database"
[ -z "$(xdotool search --onlyvisible --name '^sales$' 2>/dev/null)" ] || fail "a report"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_exit $pid
[ "$code" = 0 ] || fail "exit code $code on the shop folder's new database"

echo "--- SIGTERM ends the program like a close"
(cd "$work/demo" && exec "$sales") &
pid=$!
wait_window Form1 >/dev/null || fail "the window did not appear"
kill -TERM $pid
wait_exit $pid
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"

echo "--- no display: Qt says why on stderr, and the program exits with 1 without crashing"
code=0
(cd "$work/demo" && exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$sales") \
  2>"$work/no-display.txt" || code=$?
[ "$code" = 1 ] || fail "exit code $code without a display: $(cat "$work/no-display.txt")"
grep -qi "display" "$work/no-display.txt" || fail "no word of the display: $(cat "$work/no-display.txt")"

echo "1 passed, 0 failed"
