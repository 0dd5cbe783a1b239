// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find's search by reading the rows, for every provider: chunks of rows in bookmark order,
// each row's value compared as LocatePrefix compares it.
#include "engine/Recordset.h"

#include "TableCursor_p.h"

namespace engine {

std::optional<Bookmark> Recordset::FindPrefix(const PrefixSearch& search,
                                              const std::function<void(Bookmark)>& progress) {
  constexpr std::size_t kChunk = 4096;
  const auto matches = [&search](const Row& row) {
    return detail::StartsWithPrefix(row.values.at(search.column), search.prefix);
  };
  std::optional<Bookmark> at = search.from;
  if (at && search.inclusive) {
    if (const std::optional<Row> row = Fetch(*at); row && matches(*row)) return *at;
  }
  for (;;) {
    const std::vector<Row> rows = !at              ? (search.forward ? First(kChunk) : Last(kChunk))
                                  : search.forward ? After(*at, kChunk)
                                                   : Before(*at, kChunk);
    if (rows.empty()) return std::nullopt;
    if (search.forward) {
      for (const Row& row : rows)
        if (matches(row)) return row.bookmark;
      at = rows.back().bookmark;
    } else {
      for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (matches(*row)) return row->bookmark;
      at = rows.front().bookmark;
    }
    if (rows.size() < kChunk) return std::nullopt;
    if (progress) progress(*at);
  }
}

}  // namespace engine
