#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The grid's key figures with a screen reader's bus: runs lists_bench's grid_key benchmarks on
# X (Xvfb), in a D-Bus session with the accessibility bus and a client listening to the events
# a screen reader listens to, with Qt's own bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
# Usage: bench/accessible_keys.sh BUILD_DIR   (BENCH_DB_DIR as for bench/run.sh)
set -euo pipefail
if [ -z "${INNER:-}" ]; then
  export INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi
build=$(realpath "$1")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
sleep 1
/usr/bin/python3 - <<'PY' &
import pyatspi
def heard(event):
    pass
for kind in ("focus:", "object:state-changed", "object:property-change", "object:text-changed",
             "object:children-changed"):
    pyatspi.Registry.registerEventListener(heard, kind)
pyatspi.Registry.start()
PY
sleep 1
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$build/bench/lists_bench" --benchmark_filter=grid_key --benchmark_min_time=0.5 2>&1 |
  grep -E "^(Benchmark|grid_key)"
