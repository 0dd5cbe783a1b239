#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The find's keystroke at 100,000, 1,000,000 and 10,000,000 sales (1,000 products), with an
# index on Sale110.product_no and without, beside SQLite's own statement in the same run
# (find_bench). The files are generated once into BENCH_DB_DIR/sizes (default /tmp/sales-bench).
# Usage: bench/find_keys.sh [BUILD_DIR]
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
    # One product number; ten; every one (the shortest text the index answers at once); none.
    for prefix in p0000123 p000012 p00 q000; do
      "$build/bench/find_bench" "$dir/$kind$n.db" "$prefix"
    done
  done
done
uptime
