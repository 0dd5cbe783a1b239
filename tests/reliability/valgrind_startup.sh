#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the real program under valgrind on the offscreen platform over a demo database, lets it
# start, open the database and settle in its message loop, then ends it with SIGTERM (which
# closes the window as a person would). Passes when the program exits 0 and valgrind finds no
# memory error and no block definitely lost outside the libraries that
# valgrind.supp names.
# Usage: valgrind_startup.sh SALES SALESDB
set -euo pipefail
sales=$(realpath "$1")
salesdb=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill -9 $pid 2>/dev/null || true; rm -rf "$work"' EXIT
"$salesdb" create "$work/db2.mdb" >/dev/null
cd "$work"
QT_QPA_PLATFORM=offscreen valgrind --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=99 --num-callers=30 \
  --suppressions="$here/valgrind.supp" --log-file="$work/valgrind.log" "$sales" &
pid=$!

# The CPU time the program has used, in clock ticks.
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo gone; }
# Settled: the database is open and no CPU time was used for two seconds.
opened=""; last=""; still=0
for _ in $(seq 1 300); do
  sleep 0.5
  now=$(cpu)
  [ "$now" = gone ] && break
  [ -z "$opened" ] && ls -l "/proc/$pid/fd" 2>/dev/null | grep -q 'db2.mdb$' && opened=1
  if [ -n "$opened" ] && [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
  last=$now
  [ "$still" -ge 4 ] && break
done
[ -n "$opened" ] || { cat "$work/valgrind.log"; echo "FAIL: the program never opened db2.mdb" >&2; exit 1; }
kill -TERM $pid
code=0
wait $pid || code=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$work/valgrind.log" || true
if [ "$code" != 0 ]; then
  cat "$work/valgrind.log"
  echo "FAIL: exit code $code (99: valgrind found an error or a definite leak)" >&2
  exit 1
fi
echo "valgrind: no memory error, no definite leak of the program's own"
