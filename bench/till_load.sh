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
# shellcheck source=../tests/app/pg_helpers.sh
source "$(dirname "$(realpath "$0")")/../tests/app/pg_helpers.sh"
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  stop_pooler "$work/pooler"
  stop_server "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT
# Durable commits, as a shop's server makes them (fsync on).
start_server "$work/pg" durable "max_connections = 120"
psql -X -q -h "$work/pg" -U postgres -d postgres -c "CREATE DATABASE shop"
"$salesdb" create "host=$work/pg dbname=shop user=postgres" >/dev/null
start_pooler "$work/pooler" "$work/pg" 40
ulimit -n 8192 2>/dev/null || true
cat >"$work/insert.sql" <<'SQL'
INSERT INTO "public"."Sale110" (sale_no, product_no, product_num, etc, sales_row_key)
  VALUES ('F-1', 'P-01', 1, 'pgbench', gen_random_uuid());
SQL
floor() { # HOST PORT TILLS
  "$pg_bin/pgbench" -n -h "$1" -p "$2" -U postgres -f "$work/insert.sql" -c "$3" \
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
