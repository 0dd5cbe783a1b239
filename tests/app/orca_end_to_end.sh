#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Orca, the real screen reader, hears the real program and a plain Qt table view (the
# yardstick) over the same sales file, driven by one key script (orca_speech.py); its speech is
# taken from the SPEECH OUTPUT lines of its debug log and compared key by key. Orca runs with
# a settings folder of the test's own in its laptop layout, so that Insert reaches the program
# (in the desktop layout Insert is Orca's own modifier key).
# Usage: orca_end_to_end.sh SALES QT_TABLE_VIEW_PEER
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi
sales=$(realpath "$1")
peer=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"
for tool in orca openbox xdotool sqlite3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

# Nothing of the user's is read: a home, settings and speech configuration of the test's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_RUNTIME_DIR" "$work/orca"
chmod 700 "$XDG_RUNTIME_DIR"
# Speech goes nowhere: speech-dispatcher's dummy output module.
cat > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
CONF
cat > "$work/orca/user-settings.conf" <<'CONF'
{"general": {"keyboardLayout": 2, "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"],
             "enableSpeech": true, "enableKeyEcho": false, "enableEchoByCharacter": false,
             "enableEchoByWord": false, "activeProfile": ["Default", "default"],
             "startingProfile": ["Default", "default"]},
 "profiles": {"default": {"profile": ["Default", "default"], "keyboardLayout": 2,
                          "enableKeyEcho": false, "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"]}},
 "pronunciations": {}, "keybindings": {}}
CONF

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
ready=""
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.1
done
[ -n "$ready" ] || fail "the accessibility bus did not start"
# The registry answers before a program starts: Qt's first calls to it wait for it otherwise,
# and on a busy machine the window would come late.
timeout 60 /usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' ||
  fail "the accessibility registry did not answer"
gsettings set org.gnome.desktop.a11y.applications screen-reader-enabled true 2>/dev/null || true
openbox >/dev/null 2>&1 &

# A few hundred sales, each product number, price and colour its own, so that each row's
# texts tell which row Orca read.
mkdir -p "$work/a"
make_file "$work/a"
sqlite3 "$work/a/db2.mdb" "
  DELETE FROM product100; DELETE FROM Sale110;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 320)
  INSERT INTO product100 (product_no, product_color, suggest_price)
    SELECT printf('P-%03d', i), printf('colour%03d', i), 1000 + i FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 320)
  INSERT INTO Sale110 (sale_no, product_no, product_num)
    SELECT printf('S-%03d', i), printf('P-%03d', i), 1 FROM n;"

hear() {  # hear NAME WINDOW_TITLE PROGRAM: one program under a fresh Orca
  local name=$1 title=$2 program=$3 log=$work/$1.orca.log
  (cd "$work/a" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$program") &
  local pid=$!
  # The window by its name, mapped or not yet: under ctest the window manager sometimes had not
  # shown it a minute later; the driver activates it.
  local win=""
  for _ in $(seq 1 600); do
    win=$(xdotool search --name "^$title\$" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "the window $title did not appear"
  /usr/bin/python3 "$here/orca_line_buffered.py" -u "$work/orca" --debug-file="$log" \
    >/dev/null 2>&1 &
  local orca_pid=$!
  timeout 300 /usr/bin/python3 "$here/orca_speech.py" drive "$name" "$win" "$log" \
    "$work/$name.json" || fail "driving $name under Orca"
  kill -TERM "$orca_pid" 2>/dev/null || true
  wait "$orca_pid" 2>/dev/null || true
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
hear peer QtTableView "$peer"
hear sales Form1 "$sales"
/usr/bin/python3 "$here/orca_speech.py" compare "$work/sales.json" "$work/peer.json" ||
  fail "what Orca heard"
[ "$(sqlite3 "$work/a/db2.mdb" 'SELECT count(*) FROM Sale110')" = 320 ] ||
  fail "the key script changed the number of sales"
echo "1 passed, 0 failed"
