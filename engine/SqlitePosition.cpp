// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The record position of a SQLite table: its row count, and a row's number in rowid order.

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>

#include "SqliteRecordset_p.h"

namespace engine::detail {

using sqlite::Purpose;
using sqlite::QuoteIdentifier;
using sqlite::StatementUse;

std::optional<std::uint64_t> SqliteRecordset::CountRows() {
  StatementUse use(
      database_->Prepare("SELECT count(*) FROM " + QuoteIdentifier(shape_.name), Purpose::Read),
      Purpose::Read);
  if (!use->Step()) return std::nullopt;
  return static_cast<std::uint64_t>(sqlite3_column_int64(use->Handle(), 0));
}

namespace {

// A range of a table's rowids, counted no further than one row past the bound: SQLite counts
// a rowid range by stepping through the table's leaves, at most `bound` + 1 rows.
std::optional<std::uint64_t> CountRange(sqlite::Database& database, const TableShape& shape,
                                        const char* comparison, Bookmark bookmark,
                                        std::uint64_t bound) {
  const std::string sql = "SELECT count(*) FROM (SELECT 1 FROM " + QuoteIdentifier(shape.name) +
                          " WHERE " + shape.rowid + comparison + "?1 LIMIT ?2)";
  StatementUse use(database.Prepare(sql, Purpose::Read), Purpose::Read);
  use->BindInt64(1, bookmark);
  use->BindInt64(2, static_cast<std::int64_t>(bound) + 1);
  if (!use->Step()) return std::nullopt;
  const auto counted = static_cast<std::uint64_t>(sqlite3_column_int64(use->Handle(), 0));
  if (counted > bound) return std::nullopt;
  return counted;
}

}  // namespace

std::optional<std::uint64_t> SqliteRecordset::RowsBefore(Bookmark bookmark, std::uint64_t bound) {
  return CountRange(*database_, shape_, " < ", bookmark, bound);
}

std::optional<std::uint64_t> SqliteRecordset::RowsFrom(Bookmark bookmark, std::uint64_t bound) {
  return CountRange(*database_, shape_, " >= ", bookmark, bound);
}

// Read in short statements of `kSampleRun` rows each: a statement holds the file's shared lock
// while it runs, and in the rollback journal modes a shared lock held for the whole walk (half a
// second at ten million sales) would hold up every save of this till and of others until it
// ends. Between two statements a writer commits; the walk then goes on from the last rowid it
// read, so a sale added meanwhile behind it is counted and one added before it is not (the next
// read counts anew).
std::optional<Recordset::RowSamples> SqliteRecordset::SampleRows(
    std::uint64_t every, const std::function<bool()>& stopped) {
  constexpr std::int64_t kSampleRun = 65536;
  RowSamples samples;
  samples.every = every == 0 ? 1 : every;
  // The first run starts at the table's first row, whatever its rowid; each later one after the
  // last rowid read.
  const auto run = [&](const char* comparison) {
    return "SELECT " + shape_.rowid + " FROM " + QuoteIdentifier(shape_.name) + " WHERE " +
           shape_.rowid + comparison + "?1 ORDER BY " + shape_.rowid + " LIMIT ?2";
  };
  const std::string first = run(" >= "), next = run(" > ");
  std::optional<Bookmark> last;
  for (;;) {
    // An interrupt reaches only a statement that runs; one asked for between two runs is seen
    // here.
    if (stopped && stopped()) return std::nullopt;
    StatementUse use(database_->Prepare(last ? next : first, Purpose::Read), Purpose::Read);
    use->BindInt64(1, last ? *last : std::numeric_limits<std::int64_t>::min());
    use->BindInt64(2, kSampleRun);
    std::int64_t read = 0;
    while (use->Step()) {
      last = sqlite3_column_int64(use->Handle(), 0);
      if (samples.count % samples.every == 0) samples.bookmarks.push_back(*last);
      ++samples.count;
      ++read;
    }
    if (read < kSampleRun) return samples;
  }
}

std::optional<std::uint64_t> SqliteRecordset::RowsBetween(Bookmark from, Bookmark before,
                                                          std::uint64_t bound) {
  const std::string sql = "SELECT count(*) FROM (SELECT 1 FROM " + QuoteIdentifier(shape_.name) +
                          " WHERE " + shape_.rowid + " >= ?1 AND " + shape_.rowid +
                          " < ?2 LIMIT ?3)";
  StatementUse use(database_->Prepare(sql, Purpose::Read), Purpose::Read);
  use->BindInt64(1, from);
  use->BindInt64(2, before);
  use->BindInt64(3, static_cast<std::int64_t>(bound) + 1);
  if (!use->Step()) return std::nullopt;
  const auto counted = static_cast<std::uint64_t>(sqlite3_column_int64(use->Handle(), 0));
  if (counted > bound) return std::nullopt;
  return counted;
}

}  // namespace engine::detail
