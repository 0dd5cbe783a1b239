#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages that building, running and testing need, when any is missing.
#   scripts/deps.sh        everything (what ./test.sh needs)
#   scripts/deps.sh run    only what building and running the program needs (./run.sh), and
#                          Xvfb, which ./run.sh suggests for running it without a display
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev libx11-dev libsqlite3-dev sqlite3 mdbtools-dev mdbtools
  librsvg2-bin libpq-dev libutf8proc-dev
  xvfb xauth
)
if [ "${1:-all}" != run ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev libqt6sql6-sqlite
    xdotool xclip x11-utils openbox imagemagick fonts-dejavu-core
    valgrind clang-14 libclang-rt-14-dev clang-format-14
    desktop-file-utils appstream groff-base dpkg-dev lintian reuse
    at-spi2-core dbus python3-pyatspi gir1.2-atspi-2.0 orca speech-dispatcher
    postgresql-15 postgresql-client pgbouncer
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
