// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Comparisons shared by the criterion evaluator and the sorted clone (private to engine/).
#pragma once

#include <optional>
#include <string_view>

#include "engine/Value.h"

namespace engine::detail {

// The value of a text that is wholly a decimal number ("42", "-1.5", "1e3"), else nothing.
std::optional<long double> NumberInText(std::string_view text);
// The numeric value of an integer or real; nothing for other values.
std::optional<long double> NumberOf(const Value& value);
// <0, 0, >0 for two numbers.
int CompareNumbers(long double a, long double b);

}  // namespace engine::detail
