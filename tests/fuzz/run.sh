#!/usr/bin/env bash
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
for target in criterion connection_string integer_text design; do
  # New inputs go to the working corpus in the build folder; the committed seeds stay as they are.
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  echo "--- fuzzing $target for ${seconds}s"
  if ! build-fuzz/${target}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
      "$work" "tests/fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1; then
    tail -n 60 "build-fuzz/$target.log"
    echo "FAIL: fuzz target $target found a fault (input in build-fuzz/artifacts/)" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "build-fuzz/$target.log" || true
done
