#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails when a C++ source of the tree differs from the layout .clang-format gives it, and
# names each such file; `clang-format -i <file>` lays one out.
set -euo pipefail
cd "$(dirname "$0")/.."
# The layout is the one clang-format 14 gives; other versions lay some lines out differently.
format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
[ ${#files[@]} -gt 0 ] || exit 0
"$format" --dry-run -Werror "${files[@]}"
