// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The PostgreSQL provider's cursor over one table (private to engine/).
//
// Rows are identified by the table's hidden identity column, sales_row_id (bigint, generated
// always as identity): an update never moves it and the server never gives it again, so the
// order is stable across saves and restarts. A table without it is refused at open with the
// statement that adds it (the physical row address, ctid, moves at every update and is given
// again after VACUUM, so it cannot stand in). The datasets never see that column, nor the key
// of new rows (invariant 6).
//
// Invariants:
//  1. The cursor holds no rows of the table but the read-ahead chunk: every row whose identity
//     lies in [from, to] (a missing bound is the table's end), as one statement read them.
//     Rows are read in keyset pages (WHERE id > $1 ORDER BY id LIMIT n, and the reverse), so
//     no call reads the whole table and each call costs at most one round trip.
//  2. First, Last and Fetch always ask the server; After and Before are served from the chunk
//     when it covers them, else read a new chunk that grows while a walk goes on in one
//     direction and starts small again after a jump.
//  3. Every save of this cursor empties the chunk, and so does a save refused because another
//     program changed or deleted the row.
//  4. Once a clone has read the whole table, the cursor keeps those rows (shared with the
//     clone, not copied) and serves After and Before from them, so that a walk of the product
//     table after the lookups' clone was made costs no second scan. The server offers no cheap
//     sign that a table is unchanged, so First, Last, Fetch, the locates, DropReadAhead and
//     every save drop them and ask the server again.
//  5. A save is one statement, so one transaction: UPDATE and DELETE carry the whole row as
//     read in their WHERE clause, so a row another till changed or deleted meanwhile is left
//     alone and the call fails with engine::RowConflictError. Values travel as bound
//     parameters only.
//  6. A save whose outcome is unknown (the connection dropped after the statement was sent, so
//     the server may have committed it) is settled exactly once by the same save made again.
//     A new row carries a key made here before it is sent, in the hidden column sales_row_key
//     (uuid, unique); the cursor remembers the key of an insert whose outcome is unknown, and
//     InsertAgain (the same new row saved again) reuses it: it first looks for the row holding
//     the key and, when it is there, returns it (given the values now assigned, when the user
//     changed them) instead of inserting again; the INSERT itself does nothing on a row
//     holding the key, for an earlier statement the server finishes late. Insert is always a
//     new row, with a new key. An Update or Delete whose outcome is unknown is remembered
//     likewise: made again, it is taken as done when the row already holds exactly the values
//     it writes (an update) or is gone (a delete), rather than refused as another program's
//     change. Without the key column (a table made before it) inserts work as before, and a
//     retried insert may be saved twice.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KeysetPages_p.h"
#include "MemoryClone_p.h"
#include "PgSession_p.h"
#include "TableCursor_p.h"
#include "engine/Recordset.h"

namespace engine::detail {

// The hidden identity column a table carries on the server.
inline constexpr const char* kPgRowIdentity = "sales_row_id";
// The hidden key a new row carries, made by the till before the row is sent (invariant 6).
inline constexpr const char* kPgRowKey = "sales_row_key";
// The declaration of kPgRowKey, after its name.
inline constexpr const char* kPgRowKeyType = "uuid UNIQUE";

// Whether a table of the session's schema that carries the identity column also carries the
// row key: the column, and a unique index on it alone (which a retried insert relies on).
struct PgRowKeyState {
  std::string table;  // as the server spells it
  bool hasColumn = false;
  bool isUnique = false;
};
// Every table of the session's schema carrying kPgRowIdentity, in name order.
std::vector<PgRowKeyState> ReadPgRowKeys(pg::Session& session);
// The query behind ReadPgRowKeys, with the schema, kPgRowIdentity and kPgRowKey given as the
// parameters named (such as "$1"): rows of relname, has_column, is_unique, in no order.
std::string PgRowKeysQuery(std::string_view schema, std::string_view identity,
                           std::string_view key);

// A table as the server cursor reads it.
struct PgTableShape {
  std::string name;       // as the server spells it
  std::string qualified;  // "schema"."table"
  std::vector<ColumnInfo> columns;
  std::string readOnlyReason;  // empty when the role may insert, update and delete
  bool keyed = false;          // carries kPgRowKey with a unique index (invariant 6)
  std::vector<bool> indexed;   // per column: a plain btree index of the server's has it first
};

// The shape of the table named `requested` (exact name first, else letter case ignored).
// Throws engine::Error for a table that does not exist and for one without the identity. A
// non-empty `readOnlyBecause` says why the connection may only read.
PgTableShape ReadPgTableShape(pg::Session& session, const std::string& requested,
                              const std::string& readOnlyBecause);

// The column kind of a server type as format_type spells it ("character varying(15)").
ColumnInfo PgColumn(std::string name, std::string serverType);

class PgRecordset : public Recordset {
 public:
  PgRecordset(std::shared_ptr<pg::Session> session, PgTableShape shape);

  const std::string& TableName() const override { return shape_.name; }
  const std::vector<ColumnInfo>& Columns() const override { return shape_.columns; }
  bool IsUpdatable() const override { return shape_.readOnlyReason.empty(); }
  std::string ReadOnlyReason() const override { return shape_.readOnlyReason; }

  std::vector<Row> First(std::size_t count) override;
  std::vector<Row> Last(std::size_t count) override;
  std::vector<Row> After(Bookmark bookmark, std::size_t count) override;
  std::vector<Row> Before(Bookmark bookmark, std::size_t count) override;
  std::optional<Row> Fetch(Bookmark bookmark) override;
  std::optional<Row> LocatePrefix(std::size_t column, std::string_view prefix) override;
  std::optional<Row> Locate(std::size_t column, const Value& value) override;
  // The find through a btree index of the server's whose order is the bytes' (collation C or
  // POSIX): one range per spelling of the prefix (PgPrefixSearch.cpp).
  std::optional<std::optional<Bookmark>> FindPrefixIndexed(const PrefixSearch& search) override;
  // One pass over the table in large keyset chunks that stops once every value has found its
  // row: a key at a time would walk the table over the network once per key.
  std::vector<std::optional<Row>> LocateEach(std::size_t column,
                                             const std::vector<Value>& values) override;
  // Through an index of the server's on the column (a plain btree whose first column it is):
  // every spelling of every key that folds alike, asked for in one statement.
  std::vector<std::optional<std::optional<Row>>> LocateIndexed(
      std::size_t column, const std::vector<Value>& values) override;

  Row Insert(const std::vector<Assignment>& values) override;
  Row InsertAgain(const std::vector<Assignment>& values) override;
  Row Update(const Row& original, const std::vector<Assignment>& values) override;
  void Delete(const Row& original) override;

  void DropReadAhead() override { ForgetRows(); }
  std::unique_ptr<Clone> OpenClone() override;
  std::vector<std::string> TakeValueReports() override { return badValues_.Take(); }

 private:
  // Reads one keyset page for the read-ahead (KeysetPages::ReadPage).
  std::vector<Row> ReadPage(std::optional<Bookmark> bookmark, std::size_t limit, bool descending);
  Row DecodeRow(const pg::Result& result, int row);
  // Forgets every row read (invariants 3 and 4).
  void ForgetRows();
  std::vector<Row> SnapshotRows(std::size_t begin, std::size_t end) const;
  template <typename Test>
  std::optional<Row> Scan(std::size_t column, Test test);
  // The statement of one chunk of a scan of `column` in key order: key and value after key $1,
  // at most $2 rows (Scan and LocateEach).
  std::string ScanSql(const ColumnInfo& column) const;
  void ReportBadValue(std::size_t column, Bookmark row, const std::string& what);
  void CheckWritable(const std::vector<Assignment>& values, const char* unsaved) const;
  // The WHERE clause that holds only while the row holds every value it was read with;
  // appends its parameters to `parameters`.
  std::string Unchanged(const Row& original, std::vector<Value>& parameters) const;
  [[noreturn]] void Conflict(Bookmark bookmark, const char* unsaved);
  // The end of a RETURNING list that makes the statement fail, and so write nothing, when a
  // trigger or rule leaves a column of `values` (parameters $1.. in their order) holding
  // another value than written; ThrowIfNotKept turns that failure into the message naming the
  // column.
  std::string KeptGuard(const std::vector<Assignment>& values) const;
  void ThrowIfNotKept(const Error& error, const char* unsaved) const;
  // Whether the row `original` still holds every value it was read with.
  bool HoldsAsRead(const Row& original);
  // Whether a plain btree index of the server's has `column` first (as the shape was read).
  bool HasIndexOn(std::size_t column) const;
  // Whether such an index compares bytes, so that a range of it holds exactly the texts that
  // begin with a spelling (asked once per column).
  bool HasByteOrderIndexOn(std::size_t column);
  // Inserts a new row, or settles the insert whose outcome is unknown when `settling`
  // (invariant 6).
  Row InsertOnce(const std::vector<Assignment>& values, bool settling);
  // The row `saved` that an earlier attempt of this insert committed, holding `values` (written
  // into it as Update writes them when the user changed the row since).
  Row TakeOver(Row saved, const std::vector<Assignment>& values);
  // The row holding `key`, or nothing.
  std::optional<Row> FetchByKey(const std::string& key);
  // The row `original` as Update(original, values) would leave it, when the server holds it so
  // now; nothing otherwise.
  std::optional<Row> FetchUpdated(const Row& original, const std::vector<Assignment>& values);

  // The saves whose outcome is unknown, at most one of each kind (invariant 6): for an insert,
  // the key it was sent with.
  struct UnknownChange {
    Row original;
    std::vector<Assignment> values;  // empty for a delete
  };
  std::optional<std::string> unknownInsertKey_;
  std::optional<UnknownChange> unknownUpdate_;
  std::optional<UnknownChange> unknownDelete_;

  std::shared_ptr<pg::Session> session_;
  PgTableShape shape_;
  std::string select_;  // SELECT "sales_row_id", "a", "b" FROM "s"."t"
  std::string returning_;
  std::map<std::size_t, bool> byteOrderIndexed_;  // HasByteOrderIndexOn's answers
  std::string id_;
  KeysetPages pages_;
  std::shared_ptr<const RowStore> snapshot_;  // the whole table as the last clone read it
  BadValueReports badValues_;
};

}  // namespace engine::detail
