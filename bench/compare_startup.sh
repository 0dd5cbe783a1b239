#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Start-up and the first moments after it, of the real window beside a plain Qt table view over
# the same join, on databases already generated. Each folder holds a db2.mdb. In each round the
# programs run in turn (ours in each of its modes, the peer, the floors), so that all see the
# same machine, and each figure is printed as min / median / max over the rounds:
#   first paint (ours, from main to the first painted rows; the view's, timed the same way);
#   Ctrl+End pressed at the first paint, to the last sale painted, and then the pick list opened
#     there; the peak memory of that run (the lookups' copy, the pick list and the grid);
#   the close at the first paint, to the end of the process;
#   the lookup list opened at the first paint, and Down in it;
#   floors: an empty Qt table view's first paint, and one sqlite3 scan of the product table.
# The machine's load average is printed before and after.
# With BEFORE=<another sales_startup_bench>, that one's first paint runs in turn too.
# Usage: bench/compare_startup.sh BUILD_DIR RUNS FOLDER...
set -euo pipefail
build=$(realpath "$1")
runs=$2
shift 2
export QT_QPA_PLATFORM=offscreen
ours=$build/bench/sales_startup_bench
peer=$build/bench/qt_peer_bench
stats() {  # min / median / max of the numbers on stdin
  sort -n | awk '{v[NR]=$1} END {if (NR) printf "%s / %s / %s", v[1], v[int((NR+1)/2)], v[NR]}'
}
field() {  # the values of NAME=V on lines matching PATTERN in FILE
  grep -E "$2" "$1" | grep -o " $3=[0-9.]*" | cut -d= -f2
}
now_ms() { date +%s%3N; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for folder in "$@"; do
  cd "$folder"
  out=$(mktemp -d)
  for run in $(seq "$runs"); do
    BENCH_ACTION=ctrl_end_pick_list /usr/bin/time -f "peak %M" "$ours" >>"$out/end" 2>&1
    BENCH_ACTION=close "$ours" >"$out/close_run" 2>&1
    end=$(now_ms)
    closed=$(field "$out/close_run" "BENCH close" epoch_ms)
    echo "$((end - closed))" >>"$out/close"
    BENCH_ACTION=lookup_list "$ours" >>"$out/lookup" 2>&1
    /usr/bin/time -f "peak %M" "$peer" >>"$out/peer" 2>&1
    BENCH_EMPTY=1 "$peer" >>"$out/empty" 2>&1
    start=$(now_ms)
    sqlite3 db2.mdb "select * from product100" >/dev/null
    echo "$(($(now_ms) - start))" >>"$out/scan"
    if [ -n "${BEFORE:-}" ]; then
      "$BEFORE" >>"$out/before" 2>&1
    fi
  done
  echo "== $folder ($runs runs each; min / median / max)"
  echo "ours: first paint ms                 $(field "$out/end" first_paint main_ms | stats)"
  echo "ours: Ctrl+End at first paint ms     $(field "$out/end" "name=ctrl_end " ms | stats)"
  echo "ours: then the pick list opened ms   $(field "$out/end" "name=pick_list " ms | stats)"
  echo "ours: peak MB                        $(grep -o 'peak [0-9]*' "$out/end" | awk '{print int($2/1024)}' | stats)"
  echo "ours: close to process end ms        $(stats <"$out/close")"
  echo "ours: lookup list opened ms          $(field "$out/lookup" "name=lookup_list " ms | stats)"
  echo "ours: Down in the lookup list ms     $(field "$out/lookup" "name=lookup_list_down " ms | stats)"
  echo "peer: first paint ms                 $(field "$out/peer" first_paint main_ms | stats)"
  echo "peer: peak MB                        $(grep -o 'peak [0-9]*' "$out/peer" | awk '{print int($2/1024)}' | stats)"
  echo "floor: empty Qt window paint ms      $(field "$out/empty" first_paint main_ms | stats)"
  echo "floor: sqlite3 product scan ms       $(stats <"$out/scan")"
  if [ -n "${BEFORE:-}" ]; then
    echo "before: first paint ms               $(field "$out/before" first_paint main_ms | stats)"
  fi
  rm -rf "$out"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
