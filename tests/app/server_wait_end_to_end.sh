#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program under an X server with a window manager against a real PostgreSQL
# server that this script starts, and stops the server's processes (SIGSTOP) as a frozen host
# or a network that drops every packet would:
#  - at start-up, a server that does not answer: the "waiting for the server" window is on
#    screen while the first open waits, then the three reports come one after another and the
#    window opens;
#  - a save to a server that stopped answering: the waiting window comes up after about a
#    second, closing it gives the save up with one box that says so, and the row can be saved
#    once the server answers again;
#  - the main window closed while a save waits: the program ends at once, with exit code 0.
# Usage: server_wait_end_to_end.sh SALES SALESDB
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
  [ -n "${frozen:-}" ] && kill -CONT $frozen 2>/dev/null || true
  kill $(jobs -p) 2>/dev/null || true
  stop_server "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=x11_helpers.sh
source "$here/x11_helpers.sh"
# shellcheck source=pg_helpers.sh
source "$here/pg_helpers.sh"

# The server, as nobody when run as root (the server refuses root), on a socket in its folder.
start_server "$work/pg"
psql() { command psql -X -q -t -A -h "$work/pg" -U postgres "$@"; }
psql -d postgres -c "CREATE DATABASE shop" >/dev/null
location="host=$work/pg dbname=shop user=postgres connect_timeout=2"
"$salesdb" create "$location" >/dev/null
name="database 'shop' on server '$work/pg:5432'"

openbox >/dev/null 2>&1 &
sleep 1

# The program's own server processes (it names itself "sales").
backends() { psql -d shop -c "SELECT pid FROM pg_stat_activity WHERE application_name = 'sales'" | tr '\n' ' '; }
postmaster() { head -1 "$work/pg/data/postmaster.pid"; }
freeze() { frozen="$*"; kill -STOP $frozen; }
thaw() { kill -CONT $frozen; frozen=""; }
boxes() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
wait_for_exit() {
  for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

echo "--- start-up against a server that does not answer"
mkdir "$work/run"
freeze "$(postmaster)"
(cd "$work/run" && exec "$sales" --database "$location") &
pid=$!
wait_window "sales: waiting for the server" >/dev/null || fail "no waiting window while the first open waits"
for report in 1 2 3; do
  box=$(wait_window sales) || fail "report $report did not come"
  [ "$(boxes 'sales: waiting for the server')" = 0 ] || fail "the waiting window stays with report $report"
  xdotool windowactivate --sync "$box" key Return
  for _ in $(seq 1 50); do [ "$(boxes sales)" = 0 ] && break; sleep 0.1; done
done
wait_window Form1 >/dev/null || fail "the window did not open after the three reports"
thaw
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "exit code $code"

echo "--- a save to a server that stopped answering, given up"
(cd "$work/run" && exec "$sales" --database "$location") &
pid=$!
win=$(wait_window Form1) || fail "the window did not appear"
xdotool windowactivate --sync "$win"
sleep 1
before=$(psql -d shop -c "SELECT product_no FROM \"Sale110\" ORDER BY sales_row_id LIMIT 1")
freeze $(backends)
xdotool type --delay 50 W1
xdotool key Down
waiting=$(wait_window "sales: waiting for the server") || fail "no waiting window during the save"
xdotool windowactivate --sync "$waiting" key alt+F4
box=$(wait_window sales) || fail "no box after giving the save up"
sleep 1
[ "$(boxes sales)" = 1 ] || fail "$(boxes sales) boxes after giving the save up"
[ "$(boxes 'sales: waiting for the server')" = 0 ] || fail "the waiting window stayed"
xdotool windowactivate --sync "$box" key Return
sleep 0.5
thaw
# The given-up save had reached the server, which may make it when it wakes: its outcome is
# unknown. Esc shows the row as the server holds it; the next save connects anew and is made.
xdotool windowactivate --sync "$win"
xdotool key Escape
sleep 0.5
xdotool key Home
xdotool type --delay 50 W3
xdotool key Down
sleep 1.5
[ "$(boxes sales)" = 0 ] || fail "the save after the server came back was refused"
got=$(psql -d shop -c "SELECT product_no FROM \"Sale110\" ORDER BY sales_row_id LIMIT 1")
[ "$got" = W3 ] || fail "the first sale holds '$got' (before: '$before'), not W3"

echo "--- the window closed while a save waits"
freeze $(backends)
xdotool type --delay 50 W2
xdotool key Down
wait_window "sales: waiting for the server" >/dev/null || fail "no waiting window during the save"
xdotool windowactivate --sync "$win" key alt+F4
wait_for_exit "$pid" || fail "the program did not end within five seconds of the close"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "exit code $code after closing during a wait"
thaw
echo "1 passed, 0 failed"
