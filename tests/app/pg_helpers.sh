# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# A PostgreSQL 15 server of a script's own, sourced by the end-to-end scripts that need one.
# The server runs as nobody when the script runs as root (the server refuses root), listens
# only on a socket in its folder, and keeps its data without syncing (a test's data).
pg_bin=/usr/lib/postgresql/15/bin
as_owner() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }

# start_server FOLDER: makes a cluster in FOLDER/data and starts it, its socket in FOLDER.
start_server() {
  mkdir -p "$1"
  [ "$(id -u)" = 0 ] && chown nobody:nogroup "$1"
  as_owner "$pg_bin/initdb" -D "$1/data" -A trust -U postgres --no-sync -E UTF8 --locale=C.UTF-8 \
    >"$1/initdb.log" 2>&1 || { cat "$1/initdb.log"; fail "initdb"; }
  printf "listen_addresses = ''\nunix_socket_directories = '%s'\nfsync = off\n" "$1" \
    | as_owner tee -a "$1/data/postgresql.conf" >/dev/null
  as_owner "$pg_bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -s start
}

# stop_server FOLDER: stops the server started there, at once; quiet if it is not running.
stop_server() {
  as_owner "$pg_bin/pg_ctl" -D "$1/data" -m immediate -w -s stop >/dev/null 2>&1 || true
}
