// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The data layer's names for what its users hand over and get back, so that a view (the grid,
// its lists) names no engine type: a field's value and a row's bookmark.
#pragma once

#include <cstdint>

#include "engine/Value.h"

namespace data {

// One value of a field: null, integer, real, text (UTF-8) or bytes.
using Variant = engine::Value;
using engine::IsNull;

// A row's bookmark: the table's rowid, which names the row for as long as it exists.
using TBookmark = std::int64_t;

}  // namespace data
