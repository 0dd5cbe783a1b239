# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# A PostgreSQL 15 server and a PgBouncer of a script's own, sourced by the end-to-end scripts
# and the benchmarks that need them. Both run as nobody when the script runs as root (the
# server refuses root) and listen only on a socket in their folder.
pg_bin=/usr/lib/postgresql/15/bin
command -v fail >/dev/null 2>&1 || fail() { echo "FAIL: $*" >&2; exit 1; }
as_owner() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }

# start_server FOLDER [durable [SETTINGS]]: makes a cluster in FOLDER/data and starts it, its
# socket in FOLDER. Its data is kept without syncing (a test's data) unless `durable` is
# given (commits synced, as a shop's server makes them); SETTINGS are more lines for its
# postgresql.conf.
start_server() {
  local sync=--no-sync conf="fsync = off\n"
  if [ "${2:-}" = durable ]; then sync=""; conf=""; fi
  mkdir -p "$1"
  [ "$(id -u)" = 0 ] && chown nobody:nogroup "$1"
  as_owner "$pg_bin/initdb" -D "$1/data" -A trust -U postgres $sync -E UTF8 --locale=C.UTF-8 \
    >"$1/initdb.log" 2>&1 || { cat "$1/initdb.log"; fail "initdb"; }
  printf "listen_addresses = ''\nunix_socket_directories = '%s'\n$conf%s\n" "$1" "${3:-}" \
    | as_owner tee -a "$1/data/postgresql.conf" >/dev/null
  as_owner "$pg_bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -s start
}

# stop_server FOLDER: stops the server started there, at once; quiet if it is not running.
stop_server() {
  as_owner "$pg_bin/pg_ctl" -D "$1/data" -m immediate -w -s stop >/dev/null 2>&1 || true
}

# start_pooler FOLDER SERVER_FOLDER POOL_SIZE: a PgBouncer in transaction pooling mode in front
# of the database "shop" of the server whose socket is in SERVER_FOLDER, lending at most
# POOL_SIZE server connections, on the socket FOLDER/.s.PGSQL.6432.
start_pooler() {
  mkdir -p "$1"
  printf '"postgres" ""\n' >"$1/users.txt"
  cat >"$1/pgbouncer.ini" <<INI
[databases]
shop = host=$2 port=5432
[pgbouncer]
pool_mode = transaction
default_pool_size = $3
max_client_conn = 2000
auth_type = trust
auth_file = $1/users.txt
unix_socket_dir = $1
listen_port = 6432
logfile = $1/pgbouncer.log
pidfile = $1/pgbouncer.pid
INI
  [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$1"
  as_owner /usr/sbin/pgbouncer -q -d "$1/pgbouncer.ini" || fail "pgbouncer did not start"
  for _ in $(seq 1 100); do [ -S "$1/.s.PGSQL.6432" ] && return 0; sleep 0.1; done
  fail "pgbouncer's socket did not appear"
}

# stop_pooler FOLDER: stops the PgBouncer started there; quiet if it is not running.
stop_pooler() {
  [ -f "$1/pgbouncer.pid" ] && kill "$(cat "$1/pgbouncer.pid")" 2>/dev/null || true
}
