#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Configures and builds into build-<type> (Release or Debug); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}; shift || true
dir=build-${type,,}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
