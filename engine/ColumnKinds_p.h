// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The mapping from SQLite declared types to column kinds (docs/COLUMN_KINDS.md).
#pragma once

#include <string_view>

#include "engine/Value.h"

namespace engine {

struct DeclaredKind {
  ColumnKind kind;
  int size;  // n of TEXT(n), VARCHAR(n), BINARY(n)...; 0 when none is given
};

// Maps a declared type ("VARCHAR(15)", "integer", "NUMERIC(5,0)", "") to its kind; letter
// case is ignored. A name the table does not list is mapped by SQLite's own affinity rules.
DeclaredKind KindFromDeclaredType(std::string_view declaredType);

}  // namespace engine
