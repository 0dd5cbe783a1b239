#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Key-to-speech and key-to-paint times with Orca listening, the sales grid beside a plain Qt
# table view over the same file, in one run: a file of BENCH_SALES sales (1,000,000 unless set),
# Orca in its laptop layout with settings of the run's own and its speech to speech-dispatcher's
# dummy module, the same keys on both programs (bench/orca_keys.py). The grid is the program's
# own main window as sales_startup_bench makes it (BENCH_KEY_PAINT=1: it writes when each key's
# paint is done); the Qt view is the tests' qt_table_view_peer, with the same probe.
# Usage: bench/orca_keys.sh BUILD_DIR
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
tests=$here/../tests/app
sales_count=${BENCH_SALES:-1000000}
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=../tests/app/x11_helpers.sh
source "$tests/x11_helpers.sh"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_RUNTIME_DIR" "$work/orca"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n' \
  > "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
cat > "$work/orca/user-settings.conf" <<'CONF'
{"general": {"keyboardLayout": 2, "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"],
             "enableKeyEcho": false, "activeProfile": ["Default", "default"],
             "startingProfile": ["Default", "default"]},
 "profiles": {"default": {"profile": ["Default", "default"], "keyboardLayout": 2,
                          "enableKeyEcho": false,
                          "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"]}},
 "pronunciations": {}, "keybindings": {}}
CONF
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
sleep 1
openbox >/dev/null 2>&1 &

make_file "$work/a"
sqlite3 "$work/a/db2.mdb" "
  DELETE FROM product100; DELETE FROM Sale110;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
  INSERT INTO product100 (product_no, product_color, suggest_price)
    SELECT printf('P-%04d', i), printf('colour%04d', i), 1000 + i FROM n;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $sales_count)
  INSERT INTO Sale110 (sale_no, product_no, product_num)
    SELECT printf('S-%07d', i), printf('P-%04d', 1 + i % 1000), 1 FROM n;"

time_keys() {  # time_keys NAME WINDOW_TITLE PROGRAM
  local log=$work/$1.orca.log paint=$work/$1.paint
  (cd "$work/a" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 BENCH_KEY_PAINT=1 exec "$3" >"$paint") &
  local pid=$!
  local win=""
  for _ in $(seq 1 600); do
    win=$(xdotool search --name "^$2\$" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || fail "the window $2 did not appear"
  /usr/bin/python3 "$tests/orca_line_buffered.py" -u "$work/orca" --debug-file="$log" \
    >/dev/null 2>&1 &
  local orca_pid=$!
  /usr/bin/python3 "$here/orca_keys.py" "$1" "$win" "$log" "$paint"
  kill -TERM "$orca_pid" "$pid" 2>/dev/null || true
  wait "$orca_pid" "$pid" 2>/dev/null || true
}
echo "sales=$sales_count"
time_keys sales Form1 "$build/bench/sales_startup_bench"
time_keys qt_table_view QtTableView "$build/tests/app/qt_table_view_peer"
