// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find through an index on a file: for each letter-case spelling of the prefix, each
// product number of the index's range from that spelling up to the next text that does not
// begin with it, and for each number the smallest (or largest) rowid past the current one.
#include "SqliteRecordset_p.h"

#include "Spellings_p.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/Text.h"

namespace engine::detail {

using sqlite::Purpose;
using sqlite::QuoteIdentifier;
using sqlite::StatementUse;

namespace {

// Prefixes shorter than this can match most of the table's keys, so that one range of the
// index is most of the index: such a search reads beside the window instead.
constexpr std::size_t kShortestIndexedPrefix = 3;

// The first text, in byte order, greater than every text beginning with `spelling`: its last
// byte raised by one (an ASCII byte other than 0x7F, which the search leaves to a scan).
std::string PastEvery(const std::string& spelling) {
  std::string past = spelling;
  past.back() = static_cast<char>(past.back() + 1);
  return past;
}

bool DeclaredAsText(const std::string& declaredType) {
  const std::string type = platform::FoldCase(declaredType);
  if (type.find("int") != std::string::npos) return false;
  return type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
         type.find("text") != std::string::npos;
}

}  // namespace

std::optional<std::optional<Bookmark>> SqliteRecordset::FindPrefixIndexed(
    const PrefixSearch& search) {
  return FindThroughIndex(search, false);
}

std::optional<Bookmark> SqliteRecordset::FindPrefix(const PrefixSearch& search,
                                                    const std::function<void(Bookmark)>& progress) {
  if (const auto found = FindThroughIndex(search, true)) return *found;
  // A text column is read alone, in chunks of rowids, each its own statement (and so its own
  // short read transaction); its values compared as they are stored, which for a text column
  // is as they read. Any other column is left to the reading of whole rows.
  const ColumnInfo& info = shape_.columns.at(search.column);
  if (!DeclaredAsText(info.declaredType)) return Recordset::FindPrefix(search, progress);
  constexpr std::int64_t kChunk = 8192;
  const std::string& id = shape_.rowid;
  const auto sqlFrom = [&](bool inclusive) {
    const char* from =
        search.forward ? (inclusive ? " >= ?1" : " > ?1") : (inclusive ? " <= ?1" : " < ?1");
    return "SELECT " + id + ", " + QuoteIdentifier(info.name) + " FROM " +
           QuoteIdentifier(shape_.name) + " WHERE " + id + from + " ORDER BY " + id +
           (search.forward ? "" : " DESC") + " LIMIT ?2";
  };
  const std::string sqlFirst = sqlFrom(search.inclusive);
  const std::string sqlNext = sqlFrom(false);
  Bookmark at = search.from      ? *search.from
                : search.forward ? std::numeric_limits<Bookmark>::min()
                                 : std::numeric_limits<Bookmark>::max();
  bool firstChunk = true;
  for (;;) {
    std::int64_t read = 0;
    {
      StatementUse use(database_->Prepare(firstChunk ? sqlFirst : sqlNext, Purpose::Read),
                       Purpose::Read);
      use->BindInt64(1, at);
      use->BindInt64(2, kChunk);
      while (use->Step()) {
        ++read;
        sqlite3_stmt* row = use->Handle();
        at = sqlite3_column_int64(row, 0);
        std::string text;
        switch (sqlite3_column_type(row, 1)) {
          case SQLITE_TEXT:
            text.assign(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(row, 1)));
            break;
          case SQLITE_INTEGER:
            text = std::to_string(sqlite3_column_int64(row, 1));
            break;
          default:
            continue;
        }
        if (platform::StartsWithText(text, search.prefix)) return at;
      }
    }
    if (read < kChunk) return std::nullopt;
    firstChunk = false;
    if (progress) progress(at);
  }
}

std::optional<std::optional<Bookmark>> SqliteRecordset::FindThroughIndex(const PrefixSearch& search,
                                                                         bool anyLength) {
  const ColumnInfo& info = shape_.columns.at(search.column);
  if (search.prefix.empty() || (!anyLength && search.prefix.size() < kShortestIndexedPrefix))
    return std::nullopt;
  if (search.prefix.find('\x7f') != std::string::npos) return std::nullopt;
  if (!DeclaredAsText(info.declaredType) || !HasIndexOn(search.column)) return std::nullopt;
  const std::optional<std::vector<std::string>> spellings =
      Spellings(search.prefix, kMostSpellings);
  if (!spellings) return std::nullopt;
  const std::string& id = shape_.rowid;
  const std::string column = QuoteIdentifier(info.name);
  const std::string table = QuoteIdentifier(shape_.name);
  const char* bound = search.forward ? (search.inclusive ? " >= ?2" : " > ?2")
                                     : (search.inclusive ? " <= ?2" : " < ?2");
  // Each distinct value of the range is one seek to find it and one to its first rowid past
  // the current one (the index holds its entries in (value, rowid) order), so a search costs
  // two seeks a number, however many sales each number has.
  const std::string sqlValue = "SELECT " + column + " FROM " + table + " WHERE " + column +
                               " > ?1 AND " + column + " < ?2 ORDER BY " + column + " LIMIT 1";
  const std::string sqlFirstValue = "SELECT " + column + " FROM " + table + " WHERE " + column +
                                    " >= ?1 AND " + column + " < ?2 ORDER BY " + column +
                                    " LIMIT 1";
  const std::string sqlRow = std::string("SELECT ") + (search.forward ? "min(" : "max(") + id +
                             ") FROM " + table + " WHERE " + column + " = ?1 AND " + id + bound;
  // Past this many numbers in the ranges the search is left to the reading beside the window.
  const std::size_t mostValues = anyLength ? std::numeric_limits<std::size_t>::max() : 2048;
  const Bookmark from = search.from      ? *search.from
                        : search.forward ? std::numeric_limits<Bookmark>::min()
                                         : std::numeric_limits<Bookmark>::max();
  try {
    std::optional<Bookmark> best;
    std::size_t values = 0;
    for (const std::string& spelling : *spellings) {
      const std::string past = PastEvery(spelling);
      std::optional<std::string> value;
      for (;;) {
        {
          StatementUse use(database_->Prepare(value ? sqlValue : sqlFirstValue, Purpose::Read),
                           Purpose::Read);
          use->BindText(1, value ? *value : spelling);
          use->BindText(2, past);
          if (!use->Step() || sqlite3_column_type(use->Handle(), 0) != SQLITE_TEXT) break;
          value.emplace(reinterpret_cast<const char*>(sqlite3_column_text(use->Handle(), 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(use->Handle(), 0)));
        }
        if (++values > mostValues) return std::nullopt;
        StatementUse use(database_->Prepare(sqlRow, Purpose::Read), Purpose::Read);
        use->BindText(1, *value);
        use->BindInt64(2, from);
        if (!use->Step() || sqlite3_column_type(use->Handle(), 0) == SQLITE_NULL) continue;
        const Bookmark found = sqlite3_column_int64(use->Handle(), 0);
        if (!best || (search.forward ? found < *best : found > *best)) best = found;
      }
    }
    if (!best) return std::optional<Bookmark>();
    // The column's collation decides what the ranges hold; a row they gave that does not
    // begin with the prefix as the lookups compare means the index cannot answer.
    const std::optional<Row> row = FetchFor(*best, Purpose::Read);
    if (!row || !StartsWithPrefix(row->values.at(search.column), search.prefix))
      return std::nullopt;
    return best;
  } catch (const sqlite::DamagedError&) {
    return std::nullopt;
  }
}

}  // namespace engine::detail
