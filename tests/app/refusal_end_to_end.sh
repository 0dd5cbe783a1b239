#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program, as a user who may only read db2.mdb, in a real X server with a window
# manager, and tries to change a cell as a person would: one typed character, Ctrl+V, and a
# middle-click paste of the X selection. Each is refused with exactly one error box, through
# the real QMessageBox, with the reason; once it is dismissed the program goes on and closes
# with Alt+F4 (exit code 0); the file keeps every byte and nothing appears beside it. The boxes
# are counted as windows and read through the accessibility bus (box_texts.py).
# Root may write any file, so as root the session (its D-Bus and accessibility buses, the
# window manager, the program and what drives it) runs as the user nobody (setpriv).
# Usage: refusal_end_to_end.sh SALES
set -euo pipefail
here=$(dirname "$(realpath "$0")")
case "${STAGE:-}" in
  "")
    export STAGE=server
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
    ;;
  server)
    # The files, then the session as their reader: nobody when this runs as root.
    sales=$(realpath "$1")
    work=$(mktemp -d)
    trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
    chmod 0755 "$work"
    # shellcheck source=x11_helpers.sh
    source "$here/x11_helpers.sh"
    for name in typed ctrl-v middle-click; do
      make_file "$work/$name"
      chmod 0444 "$work/$name/db2.mdb"
      chmod 0555 "$work/$name"
    done
    home="$work/home"
    mkdir -m 0700 "$home" "$home/run"
    cp "$XAUTHORITY" "$home/.Xauthority"
    as_user=()
    if [ "$(id -u)" = 0 ]; then
      chown -R nobody:nogroup "$home"
      as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    code=0
    "${as_user[@]}" env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
      XAUTHORITY="$home/.Xauthority" DISPLAY="$DISPLAY" STAGE=session WORK="$work" \
      dbus-run-session -- "$0" "$sales" || code=$?
    exit $code
    ;;
esac
sales=$1
work=$WORK
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"

start_accessibility_bus
openbox >/dev/null 2>&1 &
sleep 1

# The ids of the visible windows named "sales" (the program's message boxes), one a line.
boxes() { xdotool search --onlyvisible --name '^sales$' 2>/dev/null || true; }

# Waits up to 10 s until no visible window is named "sales".
wait_no_box() {
  for _ in $(seq 1 100); do
    [ -z "$(boxes)" ] && return 0
    sleep 0.1
  done
  return 1
}

# The texts of the message boxes on screen, one a line.
box_texts() { timeout 60 /usr/bin/python3 "$here/box_texts.py"; }

# One attempt: a read-only file in its own folder, the program started on it, the start-up
# notice dismissed, then the command $2 run with the main window focused and the editor open
# on the first row's product-number cell when $3 is "editor".
attempt() {
  local name=$1 act=$2 open=$3
  echo "--- $name: one error box with the reason; the program goes on; the file is untouched"
  local dir="$work/$name"
  local before
  before=$(sha256sum <"$dir/db2.mdb")
  (cd "$dir" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$sales") &
  pid=$!
  local notice
  notice=$(wait_window sales) || fail "$name: the start-up notice did not appear"
  local said
  said=$(box_texts)
  [ "$said" = "The database file '$dir/db2.mdb' has been opened read-only because you do not have permission to write it. You can see its data, but no change can be saved." ] ||
    fail "$name: the start-up notice says: $said"
  xdotool windowactivate --sync "$notice" key Return
  wait_no_box || fail "$name: the start-up notice did not close"
  win=$(wait_window Form1) || fail "$name: the window Form1 did not appear"
  xdotool windowactivate --sync "$win"
  sleep 0.5
  if [ "$open" = editor ]; then
    xdotool key F2
    sleep 0.3
  fi
  $act
  # Every box that shows over a few seconds, by id: a cascade of boxes would show hundreds.
  local seen="" id
  for _ in $(seq 1 40); do
    for id in $(boxes); do
      grep -qx "$id" <<<"$seen" || seen+="$id"$'\n'
    done
    sleep 0.1
  done
  local count
  count=$(grep -c . <<<"$seen" || true)
  [ "$count" = 1 ] || fail "$name: $count error boxes appeared, not one"
  local box=${seen%$'\n'}
  local want="ADOQuery2: Cannot modify a read-only dataset. The database file '$dir/db2.mdb' is open read-only because you do not have permission to write it."
  local got
  got=$(box_texts)
  [ "$got" = "$want" ] || fail "$name: the error box says: $got"
  xdotool windowactivate --sync "$box" key Return
  wait_no_box || fail "$name: the error box did not close"
  sleep 1
  [ -z "$(boxes)" ] || fail "$name: another box came after the first was dismissed"
  # The program still answers: the window closes, and the program ends well.
  xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
  local code=0
  timeout 20 tail --pid="$pid" -f /dev/null || fail "$name: the program did not end after Alt+F4"
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "$name: exit code $code"
  [ "$(sha256sum <"$dir/db2.mdb")" = "$before" ] || fail "$name: the file changed"
  [ "$(ls -A "$dir")" = db2.mdb ] || fail "$name: beside the file: $(ls -A "$dir")"
}

type_character() { xdotool type --delay 50 7; }

paste_clipboard() {
  printf 'Q-9' | xclip -selection clipboard -i
  xdotool key --clearmodifiers ctrl+v
}

# The first row's product-number cell, where the open editor lies: the grid starts at (16, 64)
# of the designed window, below its title row, after the 11-pixel indicator column.
paste_selection() {
  printf 'Q-9' | xclip -selection primary -i
  local width scale
  width=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
  scale=$(awk -v w="$width" 'BEGIN { print w / 696 }')
  px() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%.0f", n * s }'; }
  xdotool mousemove --window "$win" "$(px 32)" "$(($(px 64) + $(px 18) + $(px 8)))"
  xdotool click 2
}

attempt typed type_character grid
attempt ctrl-v paste_clipboard editor
attempt middle-click paste_selection editor

echo "1 passed, 0 failed"
