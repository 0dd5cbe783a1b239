#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program under an X server with a window manager against a real PostgreSQL
# server through a real PgBouncer in transaction pooling mode with one server connection, both
# started by this script. Between the program's actions another client of the pooler changes
# settings for the rest of its session (SET extra_float_digits = 0, SET lock_timeout = 0),
# which stay with the one server connection the pooler lends to the program next; a column of
# fractions (0.1 + 0.2) would then read as 0.3 and make every save look like another program's
# change. The program relies on nothing left in a session: an edit, a new sale and a deletion
# typed into the grid are saved, with no message box, and the server holds them once.
# Usage: pooler_end_to_end.sh SALES SALESDB
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
sales=$(realpath "$1")
salesdb=$(realpath "$2")
unset QT_QPA_PLATFORM
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  stop_pooler "$work/pooler"
  stop_server "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"
# shellcheck source=pg_helpers.sh
source "$here/pg_helpers.sh"

mkdir "$work/run"
start_server "$work/pg"
direct() { command psql -X -q -t -A -h "$work/pg" -U postgres -d shop "$@"; }
command psql -X -q -h "$work/pg" -U postgres -d postgres -c "CREATE DATABASE shop"

start_pooler "$work/pooler" "$work/pg" 1
location="host=$work/pooler port=6432 dbname=shop user=postgres"
"$salesdb" create "$location" >/dev/null || fail "salesdb create through the pooler"
direct -c "ALTER TABLE \"Sale110\" ADD COLUMN weight double precision DEFAULT 0.1::float8 + 0.2::float8"
leave_settings_behind() {
  got=$(command psql -X -q -t -A -h "$work/pooler" -p 6432 -U postgres -d shop \
    -c "SET extra_float_digits = 0" -c "SET lock_timeout = 0" -c "SELECT 0.1::float8 + 0.2")
  [ "$got" = 0.3 ] || fail "the other client's settings did not hold ('$got')"
}
sales_count() { direct -c "SELECT count(*) FROM \"Sale110\""; }
boxes() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
no_box() { sleep 1; [ "$(boxes sales)" = 0 ] || fail "a message box after $1"; }
before=$(sales_count)
second=$(direct -c "SELECT sale_no FROM \"Sale110\" ORDER BY sales_row_id OFFSET 1 LIMIT 1")

openbox >/dev/null 2>&1 &
sleep 1
leave_settings_behind
(cd "$work/run" && exec "$sales" --database "$location") &
pid=$!
win=$(wait_window Form1) || fail "the window did not appear"
xdotool windowactivate --sync "$win"
sleep 1
[ "$(boxes sales)" = 0 ] || fail "a message box at start-up"

echo "--- an edit"
leave_settings_behind
xdotool type --delay 50 W1
xdotool key Down
no_box "the edit"
[ "$(direct -c "SELECT product_no FROM \"Sale110\" ORDER BY sales_row_id LIMIT 1")" = W1 ] ||
  fail "the edit was not saved"

echo "--- a new sale"
leave_settings_behind
xdotool key ctrl+End
sleep 0.5
xdotool key Down
sleep 0.3
xdotool type --delay 50 W9
xdotool key Up
no_box "the new sale"
[ "$(direct -c "SELECT count(*) FROM \"Sale110\" WHERE product_no = 'W9'")" = 1 ] ||
  fail "the new sale is not on the server once"

echo "--- a deletion"
leave_settings_behind
xdotool key ctrl+Home
sleep 0.5
xdotool key Down
sleep 0.3
xdotool key ctrl+Delete
box=$(wait_window Confirm) || fail "the delete confirmation did not appear"
xdotool windowactivate --sync "$box" key Return
no_box "the deletion"
[ -z "$(direct -c "SELECT 1 FROM \"Sale110\" WHERE sale_no = '$second'")" ] ||
  fail "the second sale ($second) was not deleted"

[ "$(sales_count)" = "$before" ] || fail "$(sales_count) sales, not $before"
[ "$(direct -c "SELECT count(*) FROM \"Sale110\" WHERE weight::text <> '0.30000000000000004'")" = 0 ] ||
  fail "a fraction was written back changed"
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "1 passed, 0 failed"
