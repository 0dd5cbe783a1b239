#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what building and running need, builds only the program and salesdb (Release),
# prepares demo/ with a demo database and starts the program there (it opens db2.mdb in its
# working folder). Without a display it says how to give one and exits with 1.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
# A fresh build folder is configured without the tests and benchmarks (./test.sh turns them on).
if [ ! -e build-release/CMakeCache.txt ]; then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build-release --target sales salesdb -j"$(nproc)"
mkdir -p demo
[ -e demo/db2.mdb ] || build-release/tools/salesdb create demo/db2.mdb
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'TEXT'
No display to show the window on. Built: build-release/app/sales, demo database demo/db2.mdb.
Run ./run.sh again from a terminal of a desktop session, or over SSH with X forwarding
(ssh -X), or name a display: DISPLAY=:0 ./run.sh. To try it without seeing it:
xvfb-run -a ./run.sh
TEXT
  exit 1
fi
cd demo
exec ../build-release/app/sales "$@"
