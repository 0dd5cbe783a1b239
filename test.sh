#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what is missing, builds everything with the tests and benchmarks, and runs every test
# headless; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/check-format.sh
scripts/build.sh Release -DBUILD_TESTING=ON -DSALES_BENCH=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-release --output-on-failure -j"$(nproc)" --timeout 600
tests/fuzz/run.sh
scripts/sanitize.sh
