#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Simulated tills against one local PostgreSQL 15 server that this script starts (and removes
# again), directly and through a PgBouncer in transaction pooling mode in front of it, as
# docs/PERFORMANCE.md records them: sales_till_load's LOAD line for each count of tills.
#   bench/till_load.sh SALES_TILL_LOAD SALESDB [SECONDS] [TILLS...]
# The server allows 120 connections (each till holds one, and briefly a second while it reads
# the product table); a count above 100 runs through the pooler only, which keeps 40 server
# connections. Beside each run, the floor: pgbench with as many clients, each transaction one
# INSERT of a sale with a new key, the same way (directly or through the pooler) for as long.
set -euo pipefail
load=$(realpath "$1")
salesdb=$(realpath "$2")
seconds=${3:-20}
shift 3 || shift $#
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10 100 500)
bin=/usr/lib/postgresql/15/bin
work=$(mktemp -d)
chmod 755 "$work"
as_owner() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
cleanup() {
  [ -f "$work/pooler/pgbouncer.pid" ] && kill "$(cat "$work/pooler/pgbouncer.pid")" 2>/dev/null || true
  as_owner "$bin/pg_ctl" -D "$work/pg/data" -m immediate -w -s stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/pg" "$work/pooler"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$work/pg" "$work/pooler"
as_owner "$bin/initdb" -D "$work/pg/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log"; exit 1; }
# Durable commits, as a shop's server makes them (fsync on).
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nmax_connections = 120\n" "$work/pg" \
  | as_owner tee -a "$work/pg/data/postgresql.conf" >/dev/null
as_owner "$bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -s start
psql -X -q -h "$work/pg" -U postgres -d postgres -c "CREATE DATABASE shop"
"$salesdb" create "host=$work/pg dbname=shop user=postgres" >/dev/null
printf '"postgres" ""\n' >"$work/pooler/users.txt"
cat >"$work/pooler/pgbouncer.ini" <<INI
[databases]
shop = host=$work/pg port=5432
[pgbouncer]
pool_mode = transaction
default_pool_size = 40
max_client_conn = 2000
auth_type = trust
auth_file = $work/pooler/users.txt
unix_socket_dir = $work/pooler
listen_port = 6432
logfile = $work/pooler/pgbouncer.log
pidfile = $work/pooler/pgbouncer.pid
INI
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$work/pooler"/*
as_owner /usr/sbin/pgbouncer -q -d "$work/pooler/pgbouncer.ini"
for _ in $(seq 1 100); do [ -S "$work/pooler/.s.PGSQL.6432" ] && break; sleep 0.1; done
ulimit -n 8192 2>/dev/null || true
cat >"$work/insert.sql" <<'SQL'
INSERT INTO "public"."Sale110" (sale_no, product_no, product_num, etc, sales_row_key)
  VALUES ('F-1', 'P-01', 1, 'pgbench', gen_random_uuid());
SQL
floor() { # HOST PORT TILLS
  "$bin/pgbench" -n -h "$1" -p "$2" -U postgres -f "$work/insert.sql" -c "$3" \
    -j "$(( $3 < $(nproc) ? $3 : $(nproc) ))" -T "$seconds" shop 2>/dev/null \
    | grep -E "^(tps|latency average)" | tr '\n' ' '
  echo
}
echo "cores: $(nproc), load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for tills in "${counts[@]}"; do
  if [ "$tills" -le 100 ]; then
    echo "--- $tills tills, directly"
    "$load" --database "postgresql:///shop?host=$work/pg&user=postgres" --tills "$tills" \
      --seconds "$seconds" | tail -2
    echo "floor, pgbench directly: $(floor "$work/pg" 5432 "$tills")"
  fi
  echo "--- $tills tills, through PgBouncer (transaction pooling, 40 server connections)"
  "$load" --database "postgresql:///shop?host=$work/pooler&port=6432&user=postgres" \
    --tills "$tills" --seconds "$seconds" | tail -2
  echo "floor, pgbench through PgBouncer: $(floor "$work/pooler" 6432 "$tills")"
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
