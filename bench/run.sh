#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs every benchmark on the large database (100,000 products, 1,000,000 sales; generated
# once into BENCH_DB_DIR, default /tmp/sales-bench) from a Release build, and prints the
# figures that docs/PERFORMANCE.md records. Usage: bench/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath "${1:-build-release}")
export BENCH_DB_DIR=${BENCH_DB_DIR:-/tmp/sales-bench}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$BENCH_DB_DIR"
[ -e "$BENCH_DB_DIR/db2.mdb" ] || "$build/tools/salesdb" generate "$BENCH_DB_DIR/db2.mdb" 100000 1000000

echo "== floor: sqlite3 reading the tables"
for table in product100 Sale110; do
  /usr/bin/time -f "sqlite3 select * from $table: %e s, %M KB" \
    sqlite3 "$BENCH_DB_DIR/db2.mdb" "select * from $table" > /dev/null
done

echo "== data layer"
"$build/bench/data_bench" --benchmark_min_time=0.5

echo "== a save of a sale beside the product read, both journal modes"
"$build/bench/copy_beside_saves_bench" "$BENCH_DB_DIR/db2.mdb"

echo "== the find's keystroke, 100,000 to 10,000,000 sales, indexed and not"
bench/find_keys.sh "$build"

echo "== drop-down lists (real window, offscreen)"
"$build/bench/lists_bench" --benchmark_min_time=0.5

echo "== grid keys with a screen reader's bus (X, Qt's accessibility bridge on)"
bench/accessible_keys.sh "$build"

echo "== start-up of the real window (5 runs each)"
cd "$BENCH_DB_DIR"
for run in 1 2 3 4 5; do
  /usr/bin/time -f "peak %M KB" "$build/bench/sales_startup_bench" 2>&1 | grep -E "BENCH|peak"
done
for run in 1 2 3 4 5; do
  BENCH_SCROLL_END=1 /usr/bin/time -f "peak %M KB" "$build/bench/sales_startup_bench" 2>&1 |
    grep -E "BENCH|peak"
done
echo "== Down and Page Down on the real window (press + repaint)"
BENCH_KEYS=1 "$build/bench/sales_startup_bench" 2>&1 | grep -E "BENCH (down|page_down)"
echo "== a 10 MB product number on screen (demo database): first paint, Down, Page Down"
mkdir -p /tmp/sales-bench-huge
cd /tmp/sales-bench-huge
rm -f db2.mdb
"$build/tools/salesdb" create db2.mdb >/dev/null
sqlite3 db2.mdb "UPDATE Sale110 SET product_no = 'X' || hex(zeroblob(5000000))
                 WHERE rowid = (SELECT min(rowid) FROM Sale110)"
for run in 1 2 3; do
  BENCH_KEYS=1 /usr/bin/time -f "peak %M KB" "$build/bench/sales_startup_bench" 2>&1 |
    grep -E "BENCH|peak"
done
mkdir -p /tmp/sales-bench-empty
cd /tmp/sales-bench-empty
sqlite3 db2.mdb "create table if not exists product100 (product_no text, product_kind text, product_item text, product_color text, product_size text, product_picture text, product_unit text, suggest_price integer, modify_date text, etc text); create table if not exists Sale110 (sale_no text, product_no text, product_num integer, house_no text, etc text);"
echo "== start-up on an empty database (the window alone)"
for run in 1 2 3; do "$build/bench/sales_startup_bench" 2>&1 | grep BENCH; done
# Start-up beside a plain Qt table view at three sizes (generated once into BENCH_BIG_DIR,
# default /tmp/sales-bench-sizes; a million products and ten million sales take about 1 GB).
big=${BENCH_BIG_DIR:-/tmp/sales-bench-sizes}
# salesdb's product100 declares product_no its primary key, which SQLite indexes; the "noidx"
# copies make the table again without the key.
mkdir -p "$big/p100k" "$big/p1m" "$big/p100k_noidx" "$big/p1m_noidx"
for size in "p100k 100000 1000000" "p1m 1000000 10000000" "p100k_noidx 100000 1000000" \
  "p1m_noidx 1000000 10000000"; do
  set -- $size
  if [ ! -e "$big/$1/db2.mdb" ]; then
    "$build/tools/salesdb" generate "$big/$1/db2.mdb" "$2" "$3"
    case $1 in
      *_noidx)
        sqlite3 "$big/$1/db2.mdb" "BEGIN;
          CREATE TABLE p2 (product_no VARCHAR(12), product_kind VARCHAR(1),
            product_item VARCHAR(1), product_color VARCHAR(20), product_size VARCHAR(10),
            product_picture VARCHAR(100), product_unit VARCHAR(10), suggest_price INTEGER,
            modify_date VARCHAR(10), etc VARCHAR(100));
          INSERT INTO p2 SELECT * FROM product100 ORDER BY rowid;
          DROP TABLE product100; ALTER TABLE p2 RENAME TO product100; COMMIT; VACUUM;" ;;
    esac
  fi
done
echo "== start-up and the moments after it, beside a Qt table view over the same join"
"$root/bench/compare_startup.sh" "$build" 5 "$big/p100k" "$big/p100k_noidx" "$big/p1m" \
  "$big/p1m_noidx"
echo "== each action at moments after the first paint"
"$root/bench/after_first_paint.sh" "$build" 3 "0 300" "$big/p1m" "$big/p1m_noidx"
echo "== simulated tills on one server, directly and through PgBouncer (20 s each)"
cd "$root"
if [ -x "$build/bench/sales_till_load" ]; then
  bench/till_load.sh "$build/bench/sales_till_load" "$build/tools/salesdb" 20 10 100 500
else
  echo "sales_till_load is built with -DBUILD_TESTING=ON; not measured"
fi
