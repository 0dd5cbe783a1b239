#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Start-up of the real window on db2.mdb beside the same window on a PostgreSQL server holding
# the same data (copied there with salesdb copy), in turn, RUNS times each, so that both see
# the same machine: first paint, a key after it, Ctrl+End, the keys (Down, Page Down) and saves
# (a changed sale and a new one); then the drop-down lists (lists_bench: each opened, a key in
# the lookup list) on both. The saves are made on a copy of the file and on the server's copy,
# so FOLDER's db2.mdb is left as it is. The server is a cluster of this script's own on a unix
# socket, removed afterwards.
# With DELAY_MS=n the server is reached through bench/delay_proxy.py, which adds n ms to every
# round trip (a till on a shop's Wi-Fi).
# Usage: bench/compare_server.sh BUILD_DIR RUNS FOLDER   (FOLDER holds a generated db2.mdb)
set -euo pipefail
build=$(realpath "$1")
runs=$2
folder=$(realpath "$3")
bin=/usr/lib/postgresql/15/bin
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
chmod 755 "$work"
as_owner() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
trap 'kill $(jobs -p) 2>/dev/null; [ -n "${PROXY_PID:-}" ] && kill "$PROXY_PID" 2>/dev/null; as_owner "$bin/pg_ctl" -D "$work/pg/data" -m immediate -w -s stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir "$work/pg" "$work/run" "$work/file"
cp "$folder/db2.mdb" "$work/file/db2.mdb"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$work/pg"
as_owner "$bin/initdb" -D "$work/pg/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nshared_buffers = 256MB\n" \
  "$work/pg" | as_owner tee -a "$work/pg/data/postgresql.conf" >/dev/null
as_owner "$bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -s start
psql -X -q -h "$work/pg" -U postgres -d postgres -c "CREATE DATABASE shop"
location="host=$work/pg dbname=shop user=postgres"
"$build/tools/salesdb" copy "$folder/db2.mdb" "$location" >/dev/null
psql -X -q -h "$work/pg" -U postgres -d shop -c "VACUUM ANALYZE"

if [ -n "${DELAY_MS:-}" ]; then
  coproc PROXY { exec "$(dirname "$(realpath "$0")")/delay_proxy.py" "$work/pg/.s.PGSQL.5432" "$DELAY_MS"; }
  read -r _ port <&"${PROXY[0]}"
  location="host=127.0.0.1 port=$port dbname=shop user=postgres"
fi

stats() {  # min / median / max of the numbers on stdin
  sort -n | awk '{v[NR]=$1} END {if (NR) printf "%s / %s / %s", v[1], v[int((NR+1)/2)], v[NR]}'
}
measure() {  # $1: where ("file" or "server"); runs the bench in the ways below, appending
  local where=$1
  shift
  for mode in FIRST_KEY SCROLL_END KEYS SAVE; do
    env "BENCH_$mode=1" "$@" "$build/bench/sales_startup_bench" >>"$work/$where.$mode" 2>&1
  done
}
for run in $(seq "$runs"); do
  (cd "$work/file" && measure file env -u SALES_DATABASE)
  (cd "$work/run" && measure server env SALES_DATABASE="$location")
done
for where in file server; do
  echo "== $where ($runs runs; min / median / max)"
  echo "first paint ms      $(grep -o 'first_paint main_ms=[0-9]*' "$work/$where.FIRST_KEY" | cut -d= -f2 | stats)"
  echo "key after paint ms  $(paste <(grep -o 'first_key main_ms=[0-9]*' "$work/$where.FIRST_KEY" | cut -d= -f2) <(grep -o 'first_paint main_ms=[0-9]*' "$work/$where.FIRST_KEY" | cut -d= -f2) | awk '{print $1-$2}' | stats)"
  echo "Ctrl+End painted ms $(grep -o 'last_paint main_ms=[0-9]*' "$work/$where.SCROLL_END" | cut -d= -f2 | stats)"
  echo "Down median ms      $(grep -o 'down median_ms=[0-9.]*' "$work/$where.KEYS" | cut -d= -f2 | stats)"
  echo "Page Down median ms $(grep -o 'page_down median_ms=[0-9.]*' "$work/$where.KEYS" | cut -d= -f2 | stats)"
  echo "Down worst ms       $(grep -o 'BENCH down .*max_ms=[0-9.]*' "$work/$where.KEYS" | grep -o 'max_ms=[0-9.]*' | cut -d= -f2 | stats)"
  echo "Page Down worst ms  $(grep -o 'page_down .*max_ms=[0-9.]*' "$work/$where.KEYS" | grep -o 'max_ms=[0-9.]*' | cut -d= -f2 | stats)"
  echo "save changed ms     $(grep -o 'save_changed median_ms=[0-9.]*' "$work/$where.SAVE" | cut -d= -f2 | stats) (median of 20 per run)"
  echo "save new ms         $(grep -o 'save_new median_ms=[0-9.]*' "$work/$where.SAVE" | cut -d= -f2 | stats) (median of 20 per run)"
done

echo "== the drop-down lists (lists_bench), file then server"
BENCH_DB_DIR=$work/file "$build/bench/lists_bench" --benchmark_filter='pick_list_open|lookup_list' \
  --benchmark_min_time=0.2 2>/dev/null | grep -E '^(pick|lookup)'
(cd "$work/run" && SALES_DATABASE="$location" "$build/bench/lists_bench" \
  --benchmark_filter='pick_list_open|lookup_list' --benchmark_min_time=0.2 2>/dev/null |
  grep -E '^(pick|lookup)')
