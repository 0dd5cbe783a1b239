#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The record position at 100,000, 1,000,000 and 10,000,000 sales (1,000 products), with an
# index on Sale110.product_no and without, beside SQLite's own count in the same run
# (position_bench). The files are generated once into BENCH_DB_DIR/position (default
# /tmp/sales-bench).
# Usage: bench/position_moves.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-release}")
dir=${BENCH_DB_DIR:-/tmp/sales-bench}/position
mkdir -p "$dir"
uptime
for n in 100000 1000000 10000000; do
  [ -e "$dir/s$n.db" ] || "$build/tools/salesdb" generate "$dir/s$n.db" 1000 "$n"
  if [ ! -e "$dir/i$n.db" ]; then
    cp "$dir/s$n.db" "$dir/i$n.db.part"
    sqlite3 "$dir/i$n.db.part" "CREATE INDEX sale_product ON Sale110 (product_no)"
    mv "$dir/i$n.db.part" "$dir/i$n.db"
  fi
  for kind in i s; do
    /usr/bin/time -f "peak %M kB" "$build/bench/position_bench" "$dir/$kind$n.db"
  done
done
uptime
