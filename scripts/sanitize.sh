#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan and runs the
# tests there; non-zero on any failure or sanitizer report.
#   scripts/sanitize.sh        every target and every test
#   scripts/sanitize.sh core   only the layers without Qt: the engine's and the data layer's tests
set -euo pipefail
cd "$(dirname "$0")/.."
scope=${1:-all}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSALES_SANITIZE=ON -DSALES_BENCH=OFF \
  >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/reliability/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
if [ "$scope" = core ]; then
  cmake --build build-asan --target engine_tests data_tests -j"$(nproc)"
  build-asan/tests/engine/engine_tests --gtest_brief=1
  build-asan/tests/data/data_tests --gtest_brief=1
else
  cmake --build build-asan -j"$(nproc)"
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900
fi
