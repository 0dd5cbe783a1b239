# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The benchmark files at 100,000, 1,000,000 and 10,000,000 sales (1,000 products), sourced by
# the benchmarks that measure the sales table at those sizes. Each size is generated once
# into BENCH_DB_DIR/sizes (default /tmp/sales-bench) as sN.db, and copied once with an index
# on Sale110.product_no as iN.db.
#   sales_sizes BUILD_DIR   sets `sizes_dir` and makes what is missing
sales_sizes() {
  sizes_dir=${BENCH_DB_DIR:-/tmp/sales-bench}/sizes
  mkdir -p "$sizes_dir"
  local n
  for n in 100000 1000000 10000000; do
    [ -e "$sizes_dir/s$n.db" ] || "$1/tools/salesdb" generate "$sizes_dir/s$n.db" 1000 "$n"
    if [ ! -e "$sizes_dir/i$n.db" ]; then
      cp "$sizes_dir/s$n.db" "$sizes_dir/i$n.db.part"
      sqlite3 "$sizes_dir/i$n.db.part" "CREATE INDEX sale_product ON Sale110 (product_no)"
      mv "$sizes_dir/i$n.db.part" "$sizes_dir/i$n.db"
    fi
  done
}
