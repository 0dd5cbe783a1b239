// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find on a server: for each letter-case spelling of the prefix, the smallest (or largest)
// row id past the current one in the range of a btree index from that spelling up to the next
// text that does not begin with it, asked in one statement. Only an index whose collation
// compares bytes holds such a range in order; with any other the search reads the rows.
#include "PgRecordset_p.h"

#include "Spellings_p.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/Text.h"

namespace engine::detail {
namespace {

using pg::QuoteIdentifier;

constexpr std::size_t kShortestIndexedPrefix = 3;

// The first text, in code point order (the bytes' order in UTF-8), greater than every text
// beginning with `spelling`: its last character followed by the next code point. The server
// takes only well-formed UTF-8, so the last byte alone cannot simply be raised: a spelling may
// end in a character such as 'ſ' (U+017F), which folds as 's'.
std::string PastEvery(const std::string& spelling) {
  std::size_t start = spelling.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(spelling[start]) & 0xC0) == 0x80) --start;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(spelling[i]); };
  const std::size_t length = spelling.size() - start;
  char32_t code = length == 1   ? byte(start)
                  : length == 2 ? ((byte(start) & 0x1Fu) << 6) | (byte(start + 1) & 0x3Fu)
                  : length == 3
                      ? ((byte(start) & 0x0Fu) << 12) | ((byte(start + 1) & 0x3Fu) << 6) |
                            (byte(start + 2) & 0x3Fu)
                      : ((byte(start) & 0x07u) << 18) | ((byte(start + 1) & 0x3Fu) << 12) |
                            ((byte(start + 2) & 0x3Fu) << 6) | (byte(start + 3) & 0x3Fu);
  ++code;
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xE000;
  std::string past = spelling.substr(0, start);
  if (code < 0x80) {
    past += static_cast<char>(code);
  } else if (code < 0x800) {
    past += static_cast<char>(0xC0 | (code >> 6));
    past += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    past += static_cast<char>(0xE0 | (code >> 12));
    past += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    past += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    past += static_cast<char>(0xF0 | (code >> 18));
    past += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    past += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    past += static_cast<char>(0x80 | (code & 0x3F));
  }
  return past;
}

}  // namespace

bool PgRecordset::HasByteOrderIndexOn(std::size_t column) {
  const auto known = byteOrderIndexed_.find(column);
  if (known != byteOrderIndexed_.end()) return known->second;
  const pg::Result found = session_->Exec(
      "SELECT 1 FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
      "JOIN pg_am m ON m.oid = x.relam JOIN pg_attribute a ON a.attrelid = i.indrelid "
      "AND a.attnum = i.indkey[0] LEFT JOIN pg_collation c ON c.oid = i.indcollation[0] "
      "WHERE i.indrelid = to_regclass($1) AND a.attname = $2 AND m.amname = 'btree' "
      "AND i.indpred IS NULL AND i.indexprs IS NULL AND (c.collname IN ('C', 'POSIX', 'C.UTF-8', "
      "'C.utf8') OR "
      "(c.collname = 'default' AND (SELECT datcollate FROM pg_database "
      "WHERE datname = current_database()) IN ('C', 'POSIX', 'C.UTF-8', 'C.utf8'))) LIMIT 1",
      {Value(shape_.qualified), Value(shape_.columns.at(column).name)}, pg::Purpose::Read);
  return byteOrderIndexed_[column] = found.Rows() > 0;
}

std::optional<std::optional<Bookmark>> PgRecordset::FindPrefixIndexed(const PrefixSearch& search) {
  const ColumnInfo& info = shape_.columns.at(search.column);
  if (search.prefix.size() < kShortestIndexedPrefix ||
      search.prefix.find('\x7f') != std::string::npos)
    return std::nullopt;
  const std::string type = platform::FoldCase(info.declaredType);
  if (type != "text" && !type.starts_with("character varying")) return std::nullopt;
  const std::optional<std::vector<std::string>> spellings =
      Spellings(search.prefix, kMostSpellings);
  if (!spellings || !HasByteOrderIndexOn(search.column)) return std::nullopt;
  const std::string column = QuoteIdentifier(info.name);
  const char* bound = search.forward ? (search.inclusive ? " >= $1" : " > $1")
                                     : (search.inclusive ? " <= $1" : " < $1");
  const Bookmark from = search.from      ? *search.from
                        : search.forward ? std::numeric_limits<Bookmark>::min()
                                         : std::numeric_limits<Bookmark>::max();
  std::vector<Value> parameters = {Value(from)};
  std::string sql;
  for (const std::string& spelling : *spellings) {
    parameters.emplace_back(spelling);
    parameters.emplace_back(PastEvery(spelling));
    if (!sql.empty()) sql += " UNION ALL ";
    sql += std::string("(SELECT ") + (search.forward ? "min(" : "max(") + id_ + ") FROM " +
           shape_.qualified + " WHERE " + column + " >= $" + std::to_string(parameters.size() - 1) +
           " AND " + column + " < $" + std::to_string(parameters.size()) + " AND " + id_ + bound +
           ")";
  }
  const pg::Result result = session_->Exec(
      std::string("SELECT ") + (search.forward ? "min" : "max") + "(f) FROM (" + sql + ") AS s(f)",
      parameters, pg::Purpose::Read);
  if (result.Rows() == 0 || result.IsNull(0, 0)) return std::optional<Bookmark>();
  const Bookmark found = std::stoll(std::string(result.Text(0, 0)));
  const std::optional<Row> row = Fetch(found);
  if (!row || !StartsWithPrefix(row->values.at(search.column), search.prefix)) return std::nullopt;
  return found;
}

}  // namespace engine::detail
