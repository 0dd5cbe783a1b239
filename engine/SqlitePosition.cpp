// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The record position of a SQLite table: its row count, and a row's number in rowid order.

#include <sqlite3.h>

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

std::optional<Recordset::RowSamples> SqliteRecordset::SampleRows(std::uint64_t every) {
  RowSamples samples;
  samples.every = every == 0 ? 1 : every;
  StatementUse use(
      database_->Prepare("SELECT " + shape_.rowid + " FROM " + QuoteIdentifier(shape_.name) +
                             " ORDER BY " + shape_.rowid,
                         Purpose::Read),
      Purpose::Read);
  while (use->Step()) {
    if (samples.count % samples.every == 0)
      samples.bookmarks.push_back(sqlite3_column_int64(use->Handle(), 0));
    ++samples.count;
  }
  return samples;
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
