#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Each action of the real window at several moments after its first paint, while the product
# read goes on (sales_startup_bench's BENCH_ACTION and BENCH_AFTER_MS), on databases already
# generated. For each folder, action and moment the runs alternate over the actions, and each
# figure is min / median / max over the runs, in ms from the key (or click) to the result
# painted; close is to the end of the process.
# Usage: bench/after_first_paint.sh BUILD_DIR RUNS "MS..." FOLDER...
set -euo pipefail
build=$(realpath "$1")
runs=$2
moments=$3
shift 3
export QT_QPA_PLATFORM=offscreen
ours=$build/bench/sales_startup_bench
stats() {  # min / median / max of the numbers on stdin
  sort -n | awk '{v[NR]=$1} END {if (NR) printf "%s / %s / %s", v[1], v[int((NR+1)/2)], v[NR]}'
}
actions="ctrl_end ctrl_home page_down scroll_bar click lookup_list pick_list close"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for folder in "$@"; do
  cd "$folder"
  out=$(mktemp -d)
  for run in $(seq "$runs"); do
    for after in $moments; do
      for action in $actions; do
        BENCH_ACTION=$action BENCH_AFTER_MS=$after "$ours" >"$out/run" 2>&1
        end=$(date +%s%3N)
        if [ "$action" = close ]; then
          closed=$(grep -o ' epoch_ms=[0-9]*' "$out/run" | cut -d= -f2)
          echo "$((end - closed))" >>"$out/close.$after"
        fi
        { grep 'BENCH action' "$out/run" || true; } | while read -r _ _ name _ ms; do
          echo "${ms#ms=}" >>"$out/${name#name=}.$after"
        done
      done
    done
  done
  echo "== $folder ($runs runs; min / median / max ms)"
  for name in ctrl_end ctrl_home page_down scroll_bar click edit lookup_list lookup_list_down \
    pick_list pick_list_down close; do
    line=$(printf '%-17s' "$name")
    for after in $moments; do
      figure=
      if [ -e "$out/$name.$after" ]; then figure=$(stats <"$out/$name.$after"); fi
      line="$line | ${after} ms after: $figure"
    done
    echo "$line"
  done
  rm -rf "$out"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
