// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The SQLite provider's cursor over one table (private to engine/).
//
// Invariants:
//  1. The cursor holds no rows of the table but the read-ahead chunk: every table row whose
//     rowid lies in [from, to] (a missing bound is the table's end), as read at one moment.
//  2. First, Last and Fetch always read the file; After and Before are served from the chunk
//     when it covers them, else read a new chunk that grows while a walk goes on in one
//     direction and starts small again after a jump.
//  3. Every save of this cursor empties the chunk, and so does a save refused because another
//     program changed or deleted the row, so rows read after either are the file's.
//  4. Once a clone has read the whole table, the cursor keeps those rows (shared with the
//     clone, not copied) in place of the chunk: a chunk that covers every row. First, Last,
//     Fetch, the locates and the next clone serve from them only while the file is unchanged
//     since they were read (no commit by any connection: PRAGMA data_version and this
//     connection's change count); otherwise they are dropped and the file is read. So a walk
//     of the product table after the lookups' clone was made costs no second scan.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KeysetPages_p.h"
#include "MemoryClone_p.h"
#include "Sqlite_p.h"
#include "TableCursor_p.h"
#include "engine/Recordset.h"

namespace engine::detail {

// A table as the cursor reads it.
struct TableShape {
  std::string name;   // as the schema spells it
  std::string rowid;  // the name that reaches the rowid: rowid, _rowid_ or oid
  std::vector<ColumnInfo> columns;
};

// The shape of the table named `requested` (letter case ignored). Throws engine::Error for a
// table that does not exist, and for one without a rowid.
TableShape ReadTableShape(sqlite::Database& database, const std::string& requested);

class SqliteRecordset : public Recordset {
 public:
  SqliteRecordset(std::shared_ptr<sqlite::Database> database, TableShape shape);

  const std::string& TableName() const override { return shape_.name; }
  const std::vector<ColumnInfo>& Columns() const override { return shape_.columns; }
  bool IsUpdatable() const override { return !database_->IsReadOnly(); }
  std::string ReadOnlyReason() const override { return database_->ReadOnlyReason(); }

  std::vector<Row> First(std::size_t count) override;
  std::vector<Row> Last(std::size_t count) override;
  std::vector<Row> After(Bookmark bookmark, std::size_t count) override;
  std::vector<Row> Before(Bookmark bookmark, std::size_t count) override;
  std::optional<Row> Fetch(Bookmark bookmark) override;
  std::optional<Row> LocatePrefix(std::size_t column, std::string_view prefix) override;
  std::optional<std::optional<Bookmark>> FindPrefixIndexed(const PrefixSearch& search) override;
  std::optional<Bookmark> FindPrefix(const PrefixSearch& search,
                                     const std::function<void(Bookmark)>& progress) override;
  std::optional<Row> Locate(std::size_t column, const Value& value) override;
  std::vector<std::optional<Row>> LocateEach(std::size_t column,
                                             const std::vector<Value>& values) override;
  std::vector<std::optional<std::optional<Row>>> LocateIndexed(
      std::size_t column, const std::vector<Value>& values) override;

  bool CanCount() const override { return true; }
  std::optional<std::uint64_t> CountRows() override;
  std::optional<std::uint64_t> RowsBefore(Bookmark bookmark, std::uint64_t bound) override;
  std::optional<std::uint64_t> RowsFrom(Bookmark bookmark, std::uint64_t bound) override;
  std::optional<RowSamples> SampleRows(std::uint64_t every,
                                       const std::function<bool()>& stopped = {}) override;
  std::optional<std::uint64_t> RowsBetween(Bookmark from, Bookmark before,
                                           std::uint64_t bound) override;

  Row Insert(const std::vector<Assignment>& values) override;
  Row Update(const Row& original, const std::vector<Assignment>& values) override;
  void Delete(const Row& original) override;

  void DropReadAhead() override;
  std::unique_ptr<Clone> OpenClone() override;
  std::unique_ptr<CopyRead> BeginCopy(const std::vector<std::size_t>& columns) override;
  std::vector<std::string> TakeValueReports() override { return badValues_.Take(); }

 private:
  // The whole table as a clone read it (invariant 4), with the file's change stamp then.
  struct Snapshot {
    std::shared_ptr<const RowStore> rows;
    std::int64_t dataVersion = 0;
    std::int64_t ownChanges = 0;
  };
  std::pair<std::int64_t, std::int64_t> ChangeStamp();
  // Whether the snapshot is held and the file unchanged since; drops a stale one.
  bool SnapshotIsCurrent();
  std::vector<Row> SnapshotRows(std::size_t begin, std::size_t end) const;
  // The row, in bookmark order, of the first value `test` accepts in the snapshot's column.
  template <typename Test>
  std::optional<Row> ScanSnapshot(std::size_t column, Test test) const;
  // Forgets every row read (invariant 3).
  void ForgetRows();

  // Reads one keyset page for the read-ahead (KeysetPages::ReadPage).
  std::vector<Row> ReadPage(std::optional<Bookmark> bookmark, std::size_t limit, bool descending);
  // Keeps the report of a stored value that does not fit its column, once per cell.
  void ReportBadValue(std::size_t column, Bookmark row, const std::string& what);
  // What a row's decoding tells of a bad value: ReportBadValue.
  auto BadValues();
  // Scans `column` in chunks from the first row for the first value `test` accepts, stepping
  // over damaged pages: the rows on them are the only ones it misses.
  template <typename Test>
  std::optional<Row> Scan(std::size_t column, Test test);
  // After a read from `failing` on met a damaged page: the first rowid from which the table
  // reads again, past that page; nothing when no later part of the table can be read.
  std::optional<Bookmark> ReadableFrom(Bookmark failing);
  // The statement of one chunk of a scan of `column` in rowid order: rowid and value from rowid
  // ?1 on, at most ?2 rows (Scan and LocateEach).
  std::string ScanSql(const ColumnInfo& column) const;
  std::optional<Row> FetchFor(Bookmark bookmark, sqlite::Purpose purpose);
  // Whether an index of the table (not a partial one) has `column` as its first column.
  bool HasIndexOn(std::size_t column);
  // The search through the index of its column, one range per spelling of the prefix, however
  // short the prefix is when `anyLength` (SqlitePrefixSearch.cpp).
  std::optional<std::optional<Bookmark>> FindThroughIndex(const PrefixSearch& search,
                                                          bool anyLength);
  void CheckWritable(const std::vector<Assignment>& values, const char* unsaved) const;
  // Inside a save's transaction: fails unless the row still holds every value it was read
  // with, as stored.
  void CheckUnchanged(const Row& original, const char* unsaved);
  [[noreturn]] void Conflict(Bookmark bookmark, const char* unsaved);
  // Inside a save's transaction, after the write: fails unless each assigned column holds
  // the value written.
  void CheckWritten(Bookmark bookmark, const std::vector<Assignment>& values, const char* unsaved);
  // The saved row as stored. Fails when it is gone, or when an assigned column (any column
  // when `wholeRow`) holds a value that does not fit it.
  Row ReadBack(Bookmark bookmark, const std::vector<Assignment>& values, bool wholeRow);

  std::shared_ptr<sqlite::Database> database_;
  TableShape shape_;
  std::string select_;  // SELECT <rowid>, "a", "b" FROM "t"
  std::string sqlFirst_, sqlLast_, sqlAfter_, sqlBefore_, sqlFetch_, sqlExists_, sqlDelete_;
  std::string sqlUnchanged_;  // the row under ?1 holds the values ?2, ?3, ... as stored
  KeysetPages pages_;
  std::optional<Snapshot> snapshot_;
  BadValueReports badValues_;
};

}  // namespace engine::detail
