#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The record position at 100,000, 1,000,000 and 10,000,000 sales (1,000 products), with an
# index on Sale110.product_no and without, beside SQLite's own count in the same run
# (position_bench). The files are generated once into BENCH_DB_DIR/sizes (default
# /tmp/sales-bench).
# Usage: bench/position_moves.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-release}")
# shellcheck source=sales_sizes.sh
source bench/sales_sizes.sh
sales_sizes "$build"
dir=$sizes_dir
uptime
for n in 100000 1000000 10000000; do
  for kind in i s; do
    /usr/bin/time -f "peak %M kB" "$build/bench/position_bench" "$dir/$kind$n.db"
  done
done
uptime
