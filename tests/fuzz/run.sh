#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the fuzz targets with clang into build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 20 by default) from the committed seed corpus. Non-zero when a target finds
# a crash, a leak, undefined behaviour or a broken property; the input that did it is left in
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-20}
if ! command -v clang++-14 >/dev/null || [ ! -d /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
fi
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/artifacts

# The old Access file reader's seeds, made from the fixtures in tests/fixtures/legacy (as for
# the legacy tests; none there fails the run): each fixture's first 16 pages, and copies of them with one byte
# flipped in the header, the catalog's definition page and a data page. Only the fixtures stay
# on disk; the seeds are made again on every run.
seeds=build-fuzz/seeds/legacy_reader
rm -rf "$seeds"
mkdir -p "$seeds"
fixtures=(tests/fixtures/legacy/*.mdb)
[ -f "${fixtures[0]}" ] || { echo "run.sh: no legacy fixtures in tests/fixtures/legacy" >&2; exit 1; }
for fixture in "${fixtures[@]}"; do
  name=$(basename "$fixture" .mdb)
  # The version byte at 0x14: 0 for Jet 3 (2 KB pages), else Jet 4 (4 KB pages).
  page=4096
  [ "$(od -An -tu1 -j20 -N1 "$fixture" | tr -d ' ')" = 0 ] && page=2048
  head -c $((page * 16)) "$fixture" >"$seeds/$name"
  for at in 0x30 $((page * 2 + 0x23)) $((page * 8 + 0x23)); do
    cp "$seeds/$name" "$seeds/$name-$at"
    byte=$(od -An -tu1 -j$((at)) -N1 "$seeds/$name" | tr -d ' ')
    printf "$(printf '\\%03o' $((255 - byte)))" |
      dd of="$seeds/$name-$at" bs=1 seek=$((at)) conv=notrunc status=none
  done
done

for target in criterion connection_string integer_text design legacy_reader; do
  # New inputs go to the working corpus in the build folder; the committed seeds stay as they are.
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  limits=(-timeout=10 -max_len=4096)
  inputs=("$work" "tests/fuzz/corpus/$target")
  # A target's dictionary: pieces its inputs are made of, for the mutations to insert.
  [ -f "tests/fuzz/$target.dict" ] && limits+=(-dict="tests/fuzz/$target.dict")
  if [ "$target" = legacy_reader ]; then
    # Whole files of 2 and 4 KB pages; each read runs in a child process of its own.
    limits=(-timeout=30 -max_len=65536)
    inputs+=("$seeds")
  fi
  echo "--- fuzzing $target for ${seconds}s"
  if ! build-fuzz/${target}_fuzz -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
      "${inputs[@]}" >"build-fuzz/$target.log" 2>&1; then
    tail -n 60 "build-fuzz/$target.log"
    echo "FAIL: fuzz target $target found a fault (input in build-fuzz/artifacts/)" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "build-fuzz/$target.log" || true
done
