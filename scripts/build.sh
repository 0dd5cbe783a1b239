#!/usr/bin/env bash
# Configures and builds into build-<type> (Release or Debug); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}; shift || true
dir=build-${type,,}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
