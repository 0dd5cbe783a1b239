// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SqliteRecordset_p.h"

#include "Spellings_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

#include "ColumnKinds_p.h"
#include "MemoryClone_p.h"
#include "Refusals_p.h"
#include "engine/Criterion.h"
#include "platform/Text.h"

namespace engine::detail {
namespace {

using sqlite::Purpose;
using sqlite::QuoteIdentifier;
using sqlite::StatementUse;

constexpr std::size_t kFirstChunk = 64;
constexpr std::size_t kLargestChunk = 4096;
// Scans read this many rows per query and then reset the statement, so that no single read spans a
// long table. A table of 5000 rows takes two queries, of 4096 and 904 rows; the short second one
// tells the scan that the table has ended.
constexpr std::size_t kScanChunk = 4096;
constexpr std::size_t kShownTextBytes = 40;

bool IsTextKind(ColumnKind kind) {
  return kind == ColumnKind::WideString || kind == ColumnKind::String ||
         kind == ColumnKind::FixedChar || kind == ColumnKind::Memo;
}

// A stored text as a message shows it: quoted, at most kShownTextBytes, never half a
// character.
std::string Shown(std::string_view text) {
  if (text.size() <= kShownTextBytes) return "'" + std::string(text) + "'";
  // The cut moves back while it stands on a UTF-8 continuation byte (10xxxxxx). If a two-byte
  // character fills bytes 39 and 40, the cut goes from 40 to 39 and the whole character is left
  // out. Reading text[cut] stays in range because the text is longer than the limit here.
  std::size_t cut = kShownTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(text.substr(0, cut)) + "...'";
}

// The column's text as SQLite holds it, valid until the statement steps or is reset.
std::string_view ColumnView(sqlite3_stmt* statement, int index) {
  // The text is asked for before its length: sqlite3_column_text may convert the value, and
  // sqlite3_column_bytes then counts the bytes of the converted form. A null pointer becomes an
  // empty view, so a caller that must tell null from an empty text looks at the column type first.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
  const int bytes = sqlite3_column_bytes(statement, index);
  return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view();
}

std::string ColumnText(sqlite3_stmt* statement, int index) {
  return std::string(ColumnView(statement, index));
}

// The value at `index` of the current row exactly as the file stores it.
Value StoredAt(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, index);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, index);
    case SQLITE_TEXT:
      return ColumnText(statement, index);
    default: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
      // SQLite gives a null pointer for a blob of no bytes, which must still come out as an empty
      // blob and not as null.
      return data ? Bytes(data, data + size) : Bytes();
    }
  }
}

// Hands the value at `index` of the current row, read as the column's kind, to `sink` (one
// of Null, Integer, Real, Text, Blob), then the value as stored when it reads differently
// (Stored). A stored value that does not fit the column reads as null; the result then says
// what it holds ("'abc', which is not a whole number"), and is empty otherwise. Texts are
// handed over as views into SQLite's row, so a sink that stores them copies each once.
template <typename Sink>
std::string Decode(sqlite3_stmt* statement, int index, const ColumnInfo& column, Sink& sink) {
  // Decides most of the cases below: a column of whole numbers takes only what fits 32 bits, while
  // a column of neither whole numbers nor text takes whatever type the file holds.
  const bool wholeNumbers = IsInteger32Kind(column.kind);
  std::string bad;
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
      sink.Null();
      return bad;
    case SQLITE_INTEGER: {
      const std::int64_t value = sqlite3_column_int64(statement, index);
      // The file can hold 64-bit integers in the column. 3000000000 is above 2147483647, so it
      // leaves the switch, reads as null and is kept as the stored value, with a message saying
      // why.
      if (wholeNumbers && (value < std::numeric_limits<std::int32_t>::min() ||
                           value > std::numeric_limits<std::int32_t>::max())) {
        bad = std::to_string(value) + ", which does not fit in a 32-bit integer";
        break;
      }
      // A number in a text column reads as its text, but the number goes along as the stored
      // value. The integer 42 gives the text "42" and the stored 42; without the latter,
      // CheckUnchanged would compare a text with an integer and see a change nobody made.
      if (IsTextKind(column.kind)) {
        sink.Text(ColumnView(statement, index));
        sink.Stored(value);
        return bad;
      }
      sink.Integer(value);
      return bad;
    }
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, index);
      if (wholeNumbers) {
        // 2.5 is refused here, while 2.0 goes on to be read as the integer 2 with 2.0 kept as
        // stored. An infinity equals its own truncation and passes this test, so the range test
        // below has to catch it.
        if (value != std::trunc(value)) {
          bad = ColumnText(statement, index) + ", which is not a whole number";
          break;
        }
        // Must come before the cast below, since converting a double that the integer type cannot
        // hold is undefined behaviour in C++.
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
          bad = ColumnText(statement, index) + ", which does not fit in a 32-bit integer";
          break;
        }
        sink.Integer(static_cast<std::int64_t>(value));
        sink.Stored(value);
        return bad;
      }
      if (IsTextKind(column.kind)) {
        sink.Text(ColumnView(statement, index));
        sink.Stored(value);
        return bad;
      }
      sink.Real(value);
      return bad;
    }
    case SQLITE_TEXT: {
      const std::string_view text = ColumnView(statement, index);
      if (wholeNumbers) {
        bad = Shown(text) + ", which is not a whole number";
        break;
      }
      // Only whole-number columns refuse a text. Any other kind gets it as text, even where the
      // kind itself is not a text kind, so the users of a row must look at the type of the value
      // and not only at the column's kind.
      sink.Text(text);
      return bad;
    }
    default: {
      if (wholeNumbers || IsTextKind(column.kind)) {
        bad = wholeNumbers ? "binary data, which is not a whole number" : "binary data, not text";
        break;
      }
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
      sink.Blob(data, data ? size : 0);
      return bad;
    }
  }
  // Reached only by the cases that left the switch with a message in `bad`. The value shown is
  // null, but the one in the file is handed over too, so that a later write can still recognise
  // the row as unchanged.
  sink.Null();
  sink.Stored(StoredAt(statement, index));
  return bad;
}

// The current row; `bad(column, bookmark, what)` hears of each value that does not fit.
template <typename Bad>
Row DecodeRow(sqlite3_stmt* statement, const TableShape& shape, Bad&& bad) {
  // Column 0 of the statement is the rowid and table column i is at i + 1, the order SelectList
  // writes. The statement must stand on a row.
  Row row;
  row.bookmark = sqlite3_column_int64(statement, 0);
  row.values.resize(shape.columns.size());
  ValueSink sink;
  for (std::size_t i = 0; i < shape.columns.size(); ++i) {
    const std::string what = Decode(statement, static_cast<int>(i + 1), shape.columns[i], sink);
    row.values[i] = std::move(sink.value);
    // Only values that read differently from what is stored get an entry, tagged with their
    // column. The sink is used again for the next column, so its stored value is cleared here;
    // otherwise it would be recorded for that column as well.
    if (sink.stored) {
      row.stored.push_back({i, std::move(*sink.stored)});
      sink.stored.reset();
    }
    if (!what.empty()) bad(i, row.bookmark, what);
  }
  return row;
}

// Decodes the current row straight into `rows`, with no Row in between: a clone reads every
// row of the table this way.
template <typename Bad>
void DecodeRowInto(sqlite3_stmt* statement, const TableShape& shape, RowStore& rows, Bad&& bad) {
  // Relies on the same column order as DecodeRow: the rowid first, then table column i at i + 1.
  const Bookmark bookmark = sqlite3_column_int64(statement, 0);
  RowStore::RowAppender appender = rows.BeginRow(bookmark);
  for (std::size_t i = 0; i < shape.columns.size(); ++i) {
    const std::string what = Decode(statement, static_cast<int>(i + 1), shape.columns[i], appender);
    if (!what.empty()) bad(i, bookmark, what);
  }
  appender.Finish();
}

bool SameName(std::string_view a, std::string_view b) {
  return platform::SameText(a, b);
}

// For a table "people" with columns "name" and "age" and the row identity rowid this gives SELECT
// rowid, "name", "age" FROM "people". The decoders count on the rowid coming first. It goes
// unquoted because ReadTableShape picks it from three fixed names.
std::string SelectList(const TableShape& shape) {
  std::string list = shape.rowid;
  for (const ColumnInfo& column : shape.columns) list += ", " + QuoteIdentifier(column.name);
  return "SELECT " + list + " FROM " + QuoteIdentifier(shape.name);
}

}  // namespace

// Looks the name up in the schema, lists the columns, picks a name for the rowid that no listed
// column hides, and lastly checks that the table has a rowid at all. Throws for a missing table, a
// view, or a table whose rows cannot be identified, so a shape that is returned can be used for
// bookmarks.
TableShape ReadTableShape(sqlite::Database& database, const std::string& requested) {
  TableShape shape;
  {
    // A table comes before a view of the same name in another letter case.
    StatementUse find(database.Prepare("SELECT name, type FROM sqlite_master WHERE type IN "
                                       "('table', 'view') AND name = ?1 COLLATE NOCASE "
                                       "ORDER BY type, name LIMIT 1",
                                       Purpose::Read),
                      Purpose::Read);
    find->BindText(1, requested);
    if (!find->Step())
      throw Error("The table '" + requested + "' does not exist in the database file '" +
                  database.Path() + "'");
    // The name is taken from the schema, not from the request, which may differ in letter case.
    // All later SQL and messages use the file's own spelling.
    shape.name = ColumnText(find->Handle(), 0);
    if (ColumnView(find->Handle(), 1) == "view")
      throw Error("'" + shape.name + "' in the database file '" + database.Path() +
                  "' is a view, not a table");
  }
  {
    // hidden: 1 for the hidden columns of virtual tables, 2 and 3 for generated columns.
    StatementUse columns(
        database.Prepare("SELECT name, type, hidden FROM pragma_table_xinfo(?1)", Purpose::Read),
        Purpose::Read);
    columns->BindText(1, shape.name);
    while (columns->Step()) {
      const int hidden = sqlite3_column_int(columns->Handle(), 2);
      if (hidden == 1) continue;
      ColumnInfo column;
      column.name = ColumnText(columns->Handle(), 0);
      column.declaredType = ColumnText(columns->Handle(), 1);
      const DeclaredKind kind = KindFromDeclaredType(column.declaredType);
      column.kind = kind.kind;
      column.size = kind.size;
      // Generated columns are read and shown like the others, but SQLite computes them and refuses
      // an assignment, so only columns with hidden 0 in a file open for writing can be updated.
      column.updatable = !database.IsReadOnly() && hidden == 0;
      shape.columns.push_back(std::move(column));
    }
  }
  // A declared column takes precedence over the built-in name it shares. In a table with its own
  // column "RowID" the first name is taken, the comparison ignoring letter case, and _rowid_ is
  // used instead.
  for (std::string_view name : {"rowid", "_rowid_", "oid"}) {
    const bool taken = std::any_of(shape.columns.begin(), shape.columns.end(),
                                   [&](const ColumnInfo& c) { return SameName(c.name, name); });
    if (!taken) {
      shape.rowid = name;
      break;
    }
  }
  const std::string cannotOpen = "The table '" + shape.name + "' cannot be opened: ";
  if (shape.rowid.empty())
    throw Error(cannotOpen + "its columns named rowid, _rowid_ and oid hide the row identity");
  // The query is only compiled, never stepped. A WITHOUT ROWID table has no such column, so
  // compiling fails there, before any row is asked for.
  sqlite3_stmt* probe = nullptr;
  const std::string probeSql =
      "SELECT " + shape.rowid + " FROM " + QuoteIdentifier(shape.name) + " LIMIT 0";
  const int rc = sqlite3_prepare_v2(database.Handle(), probeSql.c_str(), -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc != SQLITE_OK)
    throw Error(cannotOpen + "it is a WITHOUT ROWID table, whose rows have no stable identity");
  return shape;
}

// The callback given to pages_ captures this object's address, so the object must stay where it is
// while pages_ may call it. ReadPage also needs the SQL texts that are assigned in the body.
SqliteRecordset::SqliteRecordset(std::shared_ptr<sqlite::Database> database, TableShape shape)
    : database_(std::move(database)),
      shape_(std::move(shape)),
      pages_(kFirstChunk, kLargestChunk,
             [this](std::optional<Bookmark> bookmark, std::size_t limit, bool descending) {
               return ReadPage(bookmark, limit, descending);
             }) {
  select_ = SelectList(shape_);
  const std::string& id = shape_.rowid;
  // In the four paging texts ?1 is the bookmark and ?2 the limit. The first two have no ?1 but
  // keep the number ?2, so ReadPage can bind the limit to 2 in each case. The DESC forms return
  // the row nearest the starting point first, that is, in falling bookmark order.
  sqlFirst_ = select_ + " ORDER BY " + id + " LIMIT ?2";
  sqlLast_ = select_ + " ORDER BY " + id + " DESC LIMIT ?2";
  sqlAfter_ = select_ + " WHERE " + id + " > ?1 ORDER BY " + id + " LIMIT ?2";
  sqlBefore_ = select_ + " WHERE " + id + " < ?1 ORDER BY " + id + " DESC LIMIT ?2";
  sqlFetch_ = select_ + " WHERE " + id + " = ?1";
  sqlExists_ = "SELECT 1 FROM " + QuoteIdentifier(shape_.name) + " WHERE " + id + " = ?1";
  sqlDelete_ = "DELETE FROM " + QuoteIdentifier(shape_.name) + " WHERE " + id + " = ?1";
  // Each value as stored: the same type and the same bytes, whatever the column's collation;
  // "+" keeps the column's affinity from converting the value compared with.
  sqlUnchanged_ = sqlExists_;
  // ?1 is already the bookmark, so column i compares with ?(i + 2), and CheckUnchanged must bind
  // in that order. IS counts two nulls as equal, where "=" would give null and make every row
  // holding a null look changed.
  for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
    const std::string name = QuoteIdentifier(shape_.columns[i].name);
    const std::string parameter = "?" + std::to_string(i + 2);
    sqlUnchanged_ += " AND typeof(" + name + ") IS typeof(" + parameter + ") AND +" + name +
                     " IS " + parameter + " COLLATE BINARY";
  }
}

// The return type is deduced, so this definition has to stand above the first use in the file. The
// callable holds a plain pointer to the recordset and must not outlive it.
auto SqliteRecordset::BadValues() {
  return [this](std::size_t column, Bookmark row, const std::string& what) {
    ReportBadValue(column, row, what);
  };
}

void SqliteRecordset::ReportBadValue(std::size_t column, Bookmark row, const std::string& what) {
  badValues_.Report(shape_.name, row, column, shape_.columns[column].name, what);
}

std::vector<Row> SqliteRecordset::ReadPage(std::optional<Bookmark> bookmark, std::size_t limit,
                                           bool descending) {
  // No bookmark means starting from an end of the table. The rows come back in the order the query
  // gives them, so a descending page is not turned round here.
  const std::string& sql =
      bookmark ? (descending ? sqlBefore_ : sqlAfter_) : (descending ? sqlLast_ : sqlFirst_);
  StatementUse use(database_->Prepare(sql, Purpose::Read), Purpose::Read);
  if (bookmark) use->BindInt64(1, *bookmark);
  use->BindInt64(2, static_cast<std::int64_t>(limit));
  std::vector<Row> rows;
  while (use->Step()) rows.push_back(DecodeRow(use->Handle(), shape_, BadValues()));
  return rows;
}

// Neither number is enough alone. data_version moves when another connection commits but not for
// commits of this one; the count of total changes covers the rows this connection inserts, updates
// or deletes, including those written by other recordsets that share it.
std::pair<std::int64_t, std::int64_t> SqliteRecordset::ChangeStamp() {
  std::int64_t version = 0;
  {
    StatementUse use(database_->Prepare("PRAGMA data_version", Purpose::Read), Purpose::Read);
    if (use->Step()) version = sqlite3_column_int64(use->Handle(), 0);
  }
  return {version, sqlite3_total_changes64(database_->Handle())};
}

// Has a side effect: a snapshot whose stamp no longer matches is dropped, so after false there is
// no snapshot_ to read from. Dropping it releases only this object's share of the rows.
bool SqliteRecordset::SnapshotIsCurrent() {
  if (!snapshot_) return false;
  const auto [version, changes] = ChangeStamp();
  if (version == snapshot_->dataVersion && changes == snapshot_->ownChanges) return true;
  snapshot_.reset();
  return false;
}

// The range is half open, and begin must not be greater than end: the difference is unsigned and
// would wrap to a huge reservation. A snapshot must be held.
std::vector<Row> SqliteRecordset::SnapshotRows(std::size_t begin, std::size_t end) const {
  std::vector<Row> rows;
  rows.reserve(end - begin);
  for (std::size_t row = begin; row < end; ++row) rows.push_back(snapshot_->rows->RowAt(row));
  return rows;
}

// Tests one column's values in bookmark order and builds a full row only for the first that
// passes. The caller must have made sure that a snapshot is held.
template <typename Test>
std::optional<Row> SqliteRecordset::ScanSnapshot(std::size_t column, Test test) const {
  const RowStore& rows = *snapshot_->rows;
  for (std::size_t row = 0; row < rows.RowCount(); ++row) {
    if (test(rows.ValueAt(row, column))) return rows.RowAt(row);
  }
  return std::nullopt;
}

void SqliteRecordset::ForgetRows() {
  pages_.Drop();
  snapshot_.reset();
}

void SqliteRecordset::DropReadAhead() {
  pages_.Drop();
  // Rows shared with a clone stay only while the file is unchanged since they were read.
  SnapshotIsCurrent();
}

// Asking for no rows returns at once, without touching the file or the snapshot.
std::vector<Row> SqliteRecordset::First(std::size_t count) {
  if (count == 0) return {};
  if (SnapshotIsCurrent()) return SnapshotRows(0, std::min(count, snapshot_->rows->RowCount()));
  return pages_.First(count);
}

std::vector<Row> SqliteRecordset::Last(std::size_t count) {
  if (count == 0) return {};
  if (SnapshotIsCurrent()) {
    const std::size_t rows = snapshot_->rows->RowCount();
    // With 10 rows and a count of 3 this is the range 7 to 10; with a count of 20 the minimum
    // makes it 0 to 10, so the unsigned subtraction cannot go below zero.
    return SnapshotRows(rows - std::min(count, rows), rows);
  }
  return pages_.Last(count);
}

std::vector<Row> SqliteRecordset::After(Bookmark bookmark, std::size_t count) {
  if (count == 0 || bookmark == std::numeric_limits<Bookmark>::max()) return {};
  // After and Before ask only whether a snapshot is held and do not compare its stamp, unlike
  // First, Last and Fetch. Steps from row to row thus stay within one reading of the table until
  // one of the checking methods or a write drops it.
  if (snapshot_) {
    const std::size_t begin = snapshot_->rows->UpperBound(bookmark);
    return SnapshotRows(begin, std::min(begin + count, snapshot_->rows->RowCount()));
  }
  return pages_.After(bookmark, count);
}

std::vector<Row> SqliteRecordset::Before(Bookmark bookmark, std::size_t count) {
  if (count == 0 || bookmark == std::numeric_limits<Bookmark>::min()) return {};
  if (snapshot_) {
    const std::size_t end = snapshot_->rows->LowerBound(bookmark);
    // With bookmarks 1, 3 and 7, Before(7, 5) has its end at index 2, and the minimum limits the
    // count to 2, giving rows 1 and 3 in ascending order.
    return SnapshotRows(end - std::min(count, end), end);
  }
  return pages_.Before(bookmark, count);
}

// Reads the row from the file itself, past both the snapshot and pages_. Gives nothing when the
// row no longer exists.
std::optional<Row> SqliteRecordset::FetchFor(Bookmark bookmark, Purpose purpose) {
  StatementUse use(database_->Prepare(sqlFetch_, purpose), purpose);
  use->BindInt64(1, bookmark);
  if (!use->Step()) return std::nullopt;
  return DecodeRow(use->Handle(), shape_, BadValues());
}

std::optional<Row> SqliteRecordset::Fetch(Bookmark bookmark) {
  if (SnapshotIsCurrent()) {
    // The lower bound is the first row at or after the bookmark, so it may be a different row.
    // With bookmarks 1, 3 and 7, looking for 4 lands on 7, and the comparison below turns that
    // into nothing.
    const std::size_t row = snapshot_->rows->LowerBound(bookmark);
    if (row < snapshot_->rows->RowCount() && snapshot_->rows->BookmarkAt(row) == bookmark)
      return snapshot_->rows->RowAt(row);
    return std::nullopt;
  }
  std::optional<Row> row = FetchFor(bookmark, Purpose::Read);
  // Keep the read-ahead chunk true to what was just read.
  pages_.Refetched(bookmark, row);
  return row;
}

std::string SqliteRecordset::ScanSql(const ColumnInfo& column) const {
  const std::string& id = shape_.rowid;
  return "SELECT " + id + ", " + QuoteIdentifier(column.name) + " FROM " +
         QuoteIdentifier(shape_.name) + " WHERE " + id + " >= ?1 ORDER BY " + id + " LIMIT ?2";
}

template <typename Test>
std::optional<Row> SqliteRecordset::Scan(std::size_t column, Test test) {
  assert(column < shape_.columns.size() && "Scan: column index out of range");
  const ColumnInfo& info = shape_.columns.at(column);
  const std::string sql = ScanSql(info);
  Bookmark from = std::numeric_limits<Bookmark>::min();
  for (;;) {
    std::optional<Bookmark> match;
    std::size_t read = 0;
    Bookmark last = from;
    try {
      StatementUse use(database_->Prepare(sql, Purpose::Read), Purpose::Read);
      use->BindInt64(1, from);
      use->BindInt64(2, static_cast<std::int64_t>(kScanChunk));
      while (use->Step()) {
        ++read;
        last = sqlite3_column_int64(use->Handle(), 0);
        ValueSink sink;
        const std::string what = Decode(use->Handle(), 1, info, sink);
        if (!what.empty()) ReportBadValue(column, last, what);
        if (test(sink.value)) {
          match = last;
          break;
        }
      }
    } catch (const sqlite::DamagedError&) {
      // The rows of a damaged page cannot be read; the scan goes on past them.
      const std::optional<Bookmark> next = ReadableFrom(read > 0 ? last + 1 : from);
      if (!next) return std::nullopt;
      from = *next;
      continue;
    }
    // A match deleted since the scan read it is passed over.
    if (match) {
      if (auto row = FetchFor(*match, Purpose::Read)) return row;
    } else if (read < kScanChunk) {
      return std::nullopt;
    }
    if (last == std::numeric_limits<Bookmark>::max()) return std::nullopt;
    from = last + 1;
  }
}

std::optional<Bookmark> SqliteRecordset::ReadableFrom(Bookmark failing) {
  const std::string& id = shape_.rowid;
  const std::string sql = "SELECT " + id + " FROM " + QuoteIdentifier(shape_.name) + " WHERE " +
                          id + " >= ?1 ORDER BY " + id + " LIMIT 1";
  const auto readable = [&](Bookmark from) {
    try {
      StatementUse use(database_->Prepare(sql, Purpose::Read), Purpose::Read);
      use->BindInt64(1, from);
      use->Step();
      return true;
    } catch (const sqlite::DamagedError&) {
      return false;
    }
  };
  // A search for a rowid on the damaged page reads that page and fails; one past its last
  // rowid reads the next page. Steps of doubling length find a rowid past it, halving finds
  // the first.
  constexpr Bookmark kLargestStep = std::numeric_limits<Bookmark>::max() / 4;
  Bookmark unreadable = failing;
  std::optional<Bookmark> past;
  for (Bookmark step = 1; unreadable <= std::numeric_limits<Bookmark>::max() - step;) {
    if (readable(unreadable + step)) {
      past = unreadable + step;
      break;
    }
    unreadable += step;
    if (step <= kLargestStep / 2) step *= 2;
  }
  if (!past) return std::nullopt;
  while (*past - unreadable > 1) {
    const Bookmark middle = unreadable + (*past - unreadable) / 2;
    if (readable(middle))
      past = middle;
    else
      unreadable = middle;
  }
  return past;
}

std::optional<Row> SqliteRecordset::LocatePrefix(std::size_t column, std::string_view prefix) {
  const auto test = [prefix](const Value& value) { return StartsWithPrefix(value, prefix); };
  assert(column < shape_.columns.size() && "LocatePrefix: column index out of range");
  return SnapshotIsCurrent() ? ScanSnapshot(column, test) : Scan(column, test);
}

// The test refers to the caller's value, which is sound because the search is finished before this
// returns. Both paths use the same test and the same order, so the first match does not depend on
// whether a snapshot is held.
std::optional<Row> SqliteRecordset::Locate(std::size_t column, const Value& value) {
  const auto test = [&value](const Value& stored) {
    return Matches(stored, CompareOp::Equal, value);
  };
  assert(column < shape_.columns.size() && "Locate: column index out of range");
  return SnapshotIsCurrent() ? ScanSnapshot(column, test) : Scan(column, test);
}

void SqliteRecordset::CheckWritable(const std::vector<Assignment>& values,
                                    const char* unsaved) const {
  if (database_->IsReadOnly())
    throw Error("The database file '" + database_->Path() + "' is open read-only" + unsaved);
  CheckColumnsWritable(shape_.name, shape_.columns, values, unsaved);
}

// Has to run inside the write transaction of the caller: BEGIN IMMEDIATE keeps other writers out,
// so the row cannot change between this check and the write. One query compares the bookmark and
// all columns at once, and a returned row means that nothing differs.
void SqliteRecordset::CheckUnchanged(const Row& original, const char* unsaved) {
  bool same = false;
  {
    StatementUse use(database_->Prepare(sqlUnchanged_, Purpose::Write), Purpose::Write);
    use->BindInt64(1, original.bookmark);
    for (std::size_t i = 0; i < shape_.columns.size(); ++i)
      use->Bind(static_cast<int>(i + 2), StoredValueOf(original, i));
    same = use->Step();
  }
  if (!same) Conflict(original.bookmark, unsaved);
}

void SqliteRecordset::Conflict(Bookmark bookmark, const char* unsaved) {
  // Another program has written since the rows were read: none of them is trusted any more.
  ForgetRows();
  bool exists = false;
  {
    StatementUse use(database_->Prepare(sqlExists_, Purpose::Write), Purpose::Write);
    use->BindInt64(1, bookmark);
    exists = use->Step();
  }
  ThrowConflict(shape_.name, exists, unsaved);
}

void SqliteRecordset::CheckWritten(Bookmark bookmark, const std::vector<Assignment>& values,
                                   const char* unsaved) {
  // "IS" compares as the write stored: the column's affinity applies to both sides.
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    sql += (i ? ", " : "") + QuoteIdentifier(shape_.columns[values[i].column].name) + " IS ?" +
           std::to_string(i + 2) + " COLLATE BINARY";
  }
  sql += " FROM " + QuoteIdentifier(shape_.name) + " WHERE " + shape_.rowid + " = ?1";
  std::optional<std::size_t> differs;
  {
    StatementUse use(database_->Prepare(sql, Purpose::Write), Purpose::Write);
    use->BindInt64(1, bookmark);
    for (std::size_t i = 0; i < values.size(); ++i)
      use->Bind(static_cast<int>(i + 2), values[i].value);
    if (!use->Step()) ThrowIgnored(shape_.name, Change::Save);
    for (std::size_t i = 0; i < values.size() && !differs; ++i) {
      if (sqlite3_column_int(use->Handle(), static_cast<int>(i)) == 0) differs = i;
    }
  }
  if (differs) ThrowNotKept(shape_.name, shape_.columns[values[*differs].column].name, unsaved);
}

Row SqliteRecordset::ReadBack(Bookmark bookmark, const std::vector<Assignment>& values,
                              bool wholeRow) {
  std::optional<Row> row;
  std::string refusal;
  {
    StatementUse use(database_->Prepare(sqlFetch_, Purpose::Write), Purpose::Write);
    use->BindInt64(1, bookmark);
    if (use->Step()) {
      row = DecodeRow(
          use->Handle(), shape_, [&](std::size_t column, Bookmark at, const std::string& what) {
            const bool assigned =
                std::any_of(values.begin(), values.end(),
                            [&](const Assignment& a) { return a.column == column; });
            // A value the table took but that would not read back is not kept.
            if ((wholeRow || assigned) && refusal.empty()) {
              refusal =
                  BadValueText(shape_.name, at, shape_.columns[column].name, what) + kNothingSaved;
            } else {
              ReportBadValue(column, at, what);
            }
          });
    }
  }
  if (!row) ThrowIgnored(shape_.name, Change::Save);
  if (!refusal.empty()) throw Error(refusal);
  return std::move(*row);
}

Row SqliteRecordset::Insert(const std::vector<Assignment>& values) {
  CheckWritable(values, kNothingSaved);
  std::string sql = "INSERT INTO " + QuoteIdentifier(shape_.name);
  if (values.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names, parameters;
    for (std::size_t i = 0; i < values.size(); ++i) {
      names += (i ? ", " : "") + QuoteIdentifier(shape_.columns[values[i].column].name);
      parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sql += " (" + names + ") VALUES (" + parameters + ")";
  }
  sqlite::WriteTransaction transaction(*database_);
  {
    StatementUse use(database_->Prepare(sql, Purpose::Write), Purpose::Write);
    for (std::size_t i = 0; i < values.size(); ++i)
      use->Bind(static_cast<int>(i + 1), values[i].value);
    use->Step();
  }
  if (sqlite3_changes(database_->Handle()) == 0) ThrowIgnored(shape_.name, Change::Save);
  const Bookmark bookmark = sqlite3_last_insert_rowid(database_->Handle());
  if (!values.empty()) CheckWritten(bookmark, values, kNothingSaved);
  Row row = ReadBack(bookmark, values, true);
  transaction.Commit();
  ForgetRows();
  return row;
}

Row SqliteRecordset::Update(const Row& original, const std::vector<Assignment>& values) {
  CheckWritable(values, kNothingSaved);
  assert(original.values.size() == shape_.columns.size() && "Update: row of another table");
  sqlite::WriteTransaction transaction(*database_);
  CheckUnchanged(original, kNothingSaved);
  if (!values.empty()) {
    const int count = static_cast<int>(values.size());
    std::string sql = "UPDATE " + QuoteIdentifier(shape_.name) + " SET ";
    for (int i = 0; i < count; ++i) {
      sql += (i ? ", " : "") + QuoteIdentifier(shape_.columns[values[i].column].name) + " = ?" +
             std::to_string(i + 1);
    }
    sql += " WHERE " + shape_.rowid + " = ?" + std::to_string(count + 1);
    {
      StatementUse use(database_->Prepare(sql, Purpose::Write), Purpose::Write);
      for (int i = 0; i < count; ++i) use->Bind(i + 1, values[i].value);
      use->BindInt64(count + 1, original.bookmark);
      use->Step();
    }
    if (sqlite3_changes(database_->Handle()) == 0) ThrowIgnored(shape_.name, Change::Save);
    CheckWritten(original.bookmark, values, kNothingSaved);
  }
  Row row = ReadBack(original.bookmark, values, false);
  transaction.Commit();
  ForgetRows();
  return row;
}

void SqliteRecordset::Delete(const Row& original) {
  CheckWritable({}, kNothingDeleted);
  assert(original.values.size() == shape_.columns.size() && "Delete: row of another table");
  sqlite::WriteTransaction transaction(*database_, kNothingDeleted);
  CheckUnchanged(original, kNothingDeleted);
  {
    StatementUse use(database_->Prepare(sqlDelete_, Purpose::Write), Purpose::Write);
    use->BindInt64(1, original.bookmark);
    use->Step();
  }
  if (sqlite3_changes(database_->Handle()) == 0) ThrowIgnored(shape_.name, Change::Deletion);
  transaction.Commit();
  ForgetRows();
}

std::unique_ptr<Clone> SqliteRecordset::OpenClone() {
  std::vector<ColumnInfo> columns = shape_.columns;
  // Changes a copy of the column list: the clone cannot be written to, while the recordset's own
  // columns stay updatable.
  for (ColumnInfo& column : columns) column.updatable = false;
  if (!SnapshotIsCurrent()) {
    // The stamp is taken before the scan: a commit in between makes the rows look stale,
    // never the other way round.
    const auto [version, changes] = ChangeStamp();
    // The whole table is read in bookmark order, which the bound searches in After, Before and
    // Fetch need. The rows are shared between the clone and the snapshot, so a second clone of an
    // unchanged table reads nothing again.
    auto rows = std::make_shared<RowStore>(shape_.columns.size());
    {
      StatementUse use(database_->Prepare(select_ + " ORDER BY " + shape_.rowid, Purpose::Read),
                       Purpose::Read);
      while (use->Step()) DecodeRowInto(use->Handle(), shape_, *rows, BadValues());
    }
    // From here on the snapshot answers the reads, and a read-ahead chunk from an earlier state
    // could disagree with it.
    pages_.Drop();
    snapshot_ = Snapshot{std::move(rows), version, changes};
  }
  return MakeMemoryClone(shape_.name, std::move(columns), snapshot_->rows);
}

std::vector<std::optional<Row>> SqliteRecordset::LocateEach(std::size_t column,
                                                            const std::vector<Value>& values) {
  assert(column < shape_.columns.size() && "LocateEach: column index out of range");
  std::vector<std::optional<Row>> rows(values.size());
  if (SnapshotIsCurrent()) {
    for (std::size_t i = 0; i < values.size(); ++i) rows[i] = Locate(column, values[i]);
    return rows;
  }
  KeysSought keys(values);
  const ColumnInfo& info = shape_.columns[column];
  const std::string sql = ScanSql(info);
  Bookmark from = std::numeric_limits<Bookmark>::min();
  while (keys.Open() > 0) {
    std::size_t read = 0;
    Bookmark last = from;
    try {
      StatementUse use(database_->Prepare(sql, Purpose::Read), Purpose::Read);
      use->BindInt64(1, from);
      use->BindInt64(2, static_cast<std::int64_t>(kScanChunk));
      while (keys.Open() > 0 && use->Step()) {
        ++read;
        last = sqlite3_column_int64(use->Handle(), 0);
        ValueSink sink;
        const std::string what = Decode(use->Handle(), 1, info, sink);
        if (!what.empty()) ReportBadValue(column, last, what);
        keys.Offer(sink.value, last);
      }
    } catch (const sqlite::DamagedError&) {
      // The rows of a damaged page cannot be read; the scan goes on past them.
      const std::optional<Bookmark> next = ReadableFrom(read > 0 ? last + 1 : from);
      if (!next) break;
      from = *next;
      continue;
    }
    if (keys.Open() == 0 || read < kScanChunk || last == std::numeric_limits<Bookmark>::max())
      break;
    from = last + 1;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!keys.Found()[i]) continue;
    rows[i] = FetchFor(*keys.Found()[i], Purpose::Read);
    // A match deleted since the scan read it: the search starts again for that value.
    if (!rows[i]) rows[i] = Locate(column, values[i]);
  }
  return rows;
}

// Only an index that leads with the column (seqno 0) can find its values directly, and a partial
// index is passed over because it leaves out rows that a search must see.
bool SqliteRecordset::HasIndexOn(std::size_t column) {
  StatementUse use(database_->Prepare("SELECT 1 FROM pragma_index_list(?1) AS l, "
                                      "pragma_index_info(l.name) AS i WHERE l.partial = 0 AND "
                                      "i.seqno = 0 AND i.name = ?2 LIMIT 1",
                                      Purpose::Read),
                   Purpose::Read);
  use->BindText(1, shape_.name);
  use->BindText(2, shape_.columns.at(column).name);
  return use->Step();
}

namespace {

// Whether SQLite gives a column so declared text affinity: it then stores every number as
// text, so a text equals only the texts that fold as it does.
bool HasTextAffinity(const std::string& declaredType) {
  const std::string type = platform::FoldCase(declaredType);
  // "int" is looked for first, as SQLite does: a column declared CHARINT has integer affinity
  // although "char" is in its name.
  if (type.find("int") != std::string::npos) return false;
  return type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
         type.find("text") != std::string::npos;
}

}  // namespace

std::vector<std::optional<std::optional<Row>>> SqliteRecordset::LocateIndexed(
    std::size_t column, const std::vector<Value>& values) {
  assert(column < shape_.columns.size() && "LocateIndexed: column index out of range");
  std::vector<std::optional<std::optional<Row>>> answers(values.size());
  const ColumnInfo& info = shape_.columns[column];
  if (!HasTextAffinity(info.declaredType) || !HasIndexOn(column)) return answers;
  const std::string& id = shape_.rowid;
  const std::string sql = "SELECT " + id + ", " + QuoteIdentifier(info.name) + " FROM " +
                          QuoteIdentifier(shape_.name) + " WHERE " + QuoteIdentifier(info.name) +
                          " = ?1 ORDER BY " + id;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (IsNull(values[i])) {
      answers[i] = std::optional<Row>();
      continue;
    }
    const auto* key = std::get_if<std::string>(&values[i]);
    if (!key) continue;
    const std::optional<std::vector<std::string>> spellings = Spellings(*key, kMostSpellings);
    if (!spellings) continue;
    // A key whose index entry or row lies on a damaged page is left to the search, which steps
    // over the page.
    try {
      // The first row in bookmark order holding any spelling; the column's collation may find
      // more than that spelling, so each row found is compared as Locate compares.
      std::optional<Bookmark> first;
      for (const std::string& spelling : *spellings) {
        StatementUse use(database_->Prepare(sql, Purpose::Read), Purpose::Read);
        use->BindText(1, spelling);
        while (use->Step()) {
          const Bookmark bookmark = sqlite3_column_int64(use->Handle(), 0);
          if (first && *first < bookmark) break;
          ValueSink sink;
          const std::string what = Decode(use->Handle(), 1, info, sink);
          if (!what.empty()) ReportBadValue(column, bookmark, what);
          if (Matches(sink.value, CompareOp::Equal, values[i])) {
            first = bookmark;
            break;
          }
        }
      }
      if (!first) {
        answers[i] = std::optional<Row>();
        continue;
      }
      // A row deleted since is left to the search.
      if (std::optional<Row> row = FetchFor(*first, Purpose::Read)) answers[i] = std::move(row);
    } catch (const sqlite::DamagedError&) {
      answers[i].reset();
    }
  }
  return answers;
}

namespace {

// The copy is read in keyset pages of rowids, each page its own statement and so its own read
// transaction: in rollback-journal mode a read transaction keeps every other connection from
// committing, and one over the whole table would hold a save up for as long as the table takes
// to read. Pages read under one data_version (no other connection committed in between) are
// one state of the file. When another connection committed meanwhile, which may have been a
// save to another table, the table is read once more and compared with the copy, row by row:
// a row that held the same value at its two reads held it in between, so a copy that every
// row matches is the table as it stood once the first read had ended. A difference means the
// table itself changed, and the read starts over.
class SqliteCopyRead : public Recordset::CopyRead {
 public:
  template <typename Bad>
  SqliteCopyRead(sqlite::Database& database, TableShape part, Bad bad)
      : database_(database), part_(std::move(part)), bad_(std::move(bad)) {
    const std::string select = SelectList(part_);
    sqlFirst_ = select + " ORDER BY " + part_.rowid + " LIMIT ?2";
    sqlNext_ = select + " WHERE " + part_.rowid + " > ?1 ORDER BY " + part_.rowid + " LIMIT ?2";
  }

  std::unique_ptr<Clone> Finish(const std::function<void()>& betweenPages) override {
    for (;;) {
      auto rows = std::make_shared<RowStore>(part_.columns.size());
      std::int64_t version = DataVersion();
      bool handed = false;
      const auto hand = [&] {
        if (!pages_) return;
        pages_(
            rows->RowCount(), [&](std::size_t row) { return rows->RowAt(row); },
            restarts_ > 0 && !handed);
        handed = true;
      };
      ReadPages(
          [&] {
            hand();
            if (betweenPages) betweenPages();
          },
          [&](sqlite3_stmt* statement) {
            DecodeRowInto(statement, part_, *rows, bad_);
            return true;
          });
      hand();
      bool consistent = DataVersion() == version;
      if (!consistent) {
        std::size_t row = 0;
        bool same = true;
        ReadPages(betweenPages, [&](sqlite3_stmt* statement) {
          same = row < rows->RowCount() && SameRow(statement, *rows, row);
          ++row;
          return same;
        });
        consistent = same && row == rows->RowCount();
      }
      if (consistent) {
        std::vector<ColumnInfo> columns = part_.columns;
        return MakeMemoryClone(part_.name, std::move(columns), std::move(rows));
      }
      ++restarts_;
    }
  }

  std::size_t Restarts() const override { return restarts_; }
  void HandPages(Pages pages) override { pages_ = std::move(pages); }
  std::size_t RowsExpected() override {
    if (!expected_) {
      StatementUse use(
          database_.Prepare("SELECT count(*) FROM " + QuoteIdentifier(part_.name), Purpose::Read),
          Purpose::Read);
      expected_ = use->Step() ? static_cast<std::size_t>(std::max<std::int64_t>(
                                    0, sqlite3_column_int64(use->Handle(), 0)))
                              : 0;
    }
    return *expected_;
  }

 private:
  // Rows a page holds: few enough that a page is read in a few milliseconds.
  static constexpr std::size_t kPageRows = 2048;

  std::int64_t DataVersion() {
    StatementUse use(database_.Prepare("PRAGMA data_version", Purpose::Read), Purpose::Read);
    return use->Step() ? sqlite3_column_int64(use->Handle(), 0) : 0;
  }

  // Hands every row of the table, page by page, to `take` until it returns false.
  template <typename Take>
  void ReadPages(const std::function<void()>& betweenPages, Take take) {
    std::optional<Bookmark> last;
    for (;;) {
      std::size_t read = 0;
      {
        StatementUse use(database_.Prepare(last ? sqlNext_ : sqlFirst_, Purpose::Read),
                         Purpose::Read);
        if (last) use->BindInt64(1, *last);
        use->BindInt64(2, static_cast<std::int64_t>(kPageRows));
        while (use->Step()) {
          ++read;
          last = sqlite3_column_int64(use->Handle(), 0);
          if (!take(use->Handle())) return;
        }
      }
      if (read < kPageRows) return;
      if (betweenPages) betweenPages();
    }
  }

  // Whether the current row is row `row` of `rows`, value for value as stored.
  bool SameRow(sqlite3_stmt* statement, const RowStore& rows, std::size_t row) const {
    if (sqlite3_column_int64(statement, 0) != rows.BookmarkAt(row)) return false;
    const Row read = DecodeRow(statement, part_, [](std::size_t, Bookmark, const std::string&) {});
    const Row held = rows.RowAt(row);
    for (std::size_t i = 0; i < part_.columns.size(); ++i)
      if (!(StoredValueOf(read, i) == StoredValueOf(held, i))) return false;
    return true;
  }

  sqlite::Database& database_;
  TableShape part_;
  std::function<void(std::size_t, Bookmark, const std::string&)> bad_;
  std::string sqlFirst_, sqlNext_;
  std::size_t restarts_ = 0;
  Pages pages_;
  std::optional<std::size_t> expected_;
};

}  // namespace

std::unique_ptr<Recordset::CopyRead> SqliteRecordset::BeginCopy(
    const std::vector<std::size_t>& columns) {
  // The part holds only the chosen columns, in the order asked for, with the same table name and
  // rowid. An index outside the table makes at() throw before anything is read.
  TableShape part{shape_.name, shape_.rowid, {}};
  for (std::size_t column : columns) {
    part.columns.push_back(shape_.columns.at(column));
    part.columns.back().updatable = false;
  }
  return std::make_unique<SqliteCopyRead>(
      *database_, std::move(part),
      [this, columns](std::size_t column, Bookmark row, const std::string& what) {
        // The copy numbers its columns from 0, and the report needs the table's own index. For the
        // columns {4, 1}, a bad value in column 0 of the copy is reported for column 4. The
        // callback holds a plain pointer to this recordset, which must therefore stay alive until
        // the copy is finished.
        ReportBadValue(columns[column], row, what);
      });
}

}  // namespace engine::detail
