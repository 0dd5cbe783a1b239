#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Start-up of the real window beside a plain Qt table view over the same join, on databases
# already generated. Each folder holds a db2.mdb; the two programs run in turn (ours, the
# peer, ours, ...) so that both see the same machine, and each figure is printed as
# min / median / max over the runs.
# With BEFORE=<another sales_startup_bench>, that one runs in turn too (a build to compare with).
# Usage: bench/compare_startup.sh BUILD_DIR RUNS FOLDER...
set -euo pipefail
build=$(realpath "$1")
runs=$2
shift 2
export QT_QPA_PLATFORM=offscreen
stats() {  # min / median / max of the numbers on stdin
  sort -n | awk '{v[NR]=$1} END {if (NR) printf "%s / %s / %s", v[1], v[int((NR+1)/2)], v[NR]}'
}
for folder in "$@"; do
  cd "$folder"
  out=$(mktemp -d)
  for run in $(seq "$runs"); do
    BENCH_FIRST_KEY=1 /usr/bin/time -f "peak %M" "$build/bench/sales_startup_bench" \
      >>"$out/ours_key" 2>&1
    BENCH_SCROLL_END=1 /usr/bin/time -f "peak %M" "$build/bench/sales_startup_bench" \
      >>"$out/ours_end" 2>&1
    /usr/bin/time -f "peak %M" "$build/bench/qt_peer_bench" >>"$out/peer" 2>&1
    if [ -n "${BEFORE:-}" ]; then
      BENCH_SCROLL_END=1 /usr/bin/time -f "peak %M" "$BEFORE" >>"$out/before" 2>&1
    fi
  done
  echo "== $folder ($runs runs each; min / median / max)"
  echo "ours: first paint ms      $(grep -o 'first_paint main_ms=[0-9]*' "$out/ours_key" | cut -d= -f2 | stats)"
  echo "ours: first key ms        $(grep -o 'first_key main_ms=[0-9]*' "$out/ours_key" | cut -d= -f2 | stats)"
  echo "ours: key after paint ms  $(paste <(grep -o 'first_key main_ms=[0-9]*' "$out/ours_key" | cut -d= -f2) <(grep -o 'first_paint main_ms=[0-9]*' "$out/ours_key" | cut -d= -f2) | awk '{print $1-$2}' | stats)"
  echo "ours: Ctrl+End painted ms $(grep -o 'last_paint main_ms=[0-9]*' "$out/ours_end" | cut -d= -f2 | stats)"
  echo "ours: peak MB after Ctrl+End $(grep -o 'peak [0-9]*' "$out/ours_end" | awk '{print int($2/1024)}' | stats)"
  echo "peer: first paint ms      $(grep -o 'first_paint main_ms=[0-9]*' "$out/peer" | cut -d= -f2 | stats)"
  echo "peer: peak MB             $(grep -o 'peak [0-9]*' "$out/peer" | awk '{print int($2/1024)}' | stats)"
  if [ -n "${BEFORE:-}" ]; then
    echo "before: first paint ms    $(grep -o 'first_paint main_ms=[0-9]*' "$out/before" | cut -d= -f2 | stats)"
    echo "before: peak MB after Ctrl+End $(grep -o 'peak [0-9]*' "$out/before" | awk '{print int($2/1024)}' | stats)"
  fi
  rm -rf "$out"
done
