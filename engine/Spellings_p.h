// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The spellings of a key that fold alike (private to engine/): what an index lookup of a key
// compared without regard to letter case must ask for, on a column whose index compares bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::detail {

// The most spellings a key is looked up by; a key with more is left to a search.
inline constexpr std::size_t kMostSpellings = 64;

// Every text that folds as the ASCII text `key` does; nothing when `key` is not ASCII or has
// more than `limit` of them.
std::optional<std::vector<std::string>> Spellings(std::string_view key, std::size_t limit);

}  // namespace engine::detail
