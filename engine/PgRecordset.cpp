// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PgRecordset_p.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>
#include <random>
#include <unordered_map>

#include "ColumnKinds_p.h"
#include "MemoryClone_p.h"
#include "Refusals_p.h"
#include "Spellings_p.h"
#include "engine/Criterion.h"
#include "platform/Text.h"

namespace engine::detail {
namespace {

using pg::Purpose;
using pg::QuoteIdentifier;

// These two sizes go to the page reader in the constructor. That reader then calls ReadPage with a
// limit of its own choosing, so changing them changes how many rows a step through the table
// costs, not which rows it shows.
constexpr std::size_t kFirstChunk = 64;
constexpr std::size_t kLargestChunk = 4096;
// Scan uses this both as the LIMIT of a page and to recognise the last one. The two uses must stay
// equal, or the scan would stop early or ask for pages that hold nothing.
constexpr std::size_t kScanChunk = 4096;
constexpr std::size_t kCloneChunk = 8192;
// The chunk of LocateEach, which reads the key column only: few round trips for a large table.
constexpr std::size_t kEachChunk = 32768;

bool IsBinaryKind(ColumnKind kind) {
  return kind == ColumnKind::Blob || kind == ColumnKind::Bytes || kind == ColumnKind::VarBytes;
}

bool IsWholeNumberKind(ColumnKind kind) {
  return IsInteger32Kind(kind) || kind == ColumnKind::LargeInt;
}

// Folds A to Z and leaves other bytes as they are, whatever the locale, so the bytes of a
// multi-byte character are not disturbed. In this file it is applied to the server's type names.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Hands the value at (`row`, `index`) of `result`, read as the column's kind, to `sink` (one
// of Null, Integer, Real, Text, Blob), then the value as stored when it reads differently
// (Stored). A value that does not read as its kind reads as null; the result then says what
// it holds, and is empty otherwise.
template <typename Sink>
std::string Decode(const pg::Result& result, int row, int index, const ColumnInfo& column,
                   Sink& sink) {
  if (result.IsNull(row, index)) {
    sink.Null();
    return {};
  }
  const std::string_view text = result.Text(row, index);
  const char* end = text.data() + text.size();
  if (IsWholeNumberKind(column.kind)) {
    std::int64_t value = 0;
    // The parse must use up the whole text, so '12x' is refused and not read as 12, and a number
    // beyond 64 bits comes back as a failure. For the 32-bit kinds the range is tested as well:
    // '2147483648' parses but is one too large for them, while a LargeInt column accepts it.
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    const bool fits =
        !IsInteger32Kind(column.kind) || (value >= std::numeric_limits<std::int32_t>::min() &&
                                          value <= std::numeric_limits<std::int32_t>::max());
    if (failure != std::errc() || stop != end || !fits) {
      sink.Null();
      sink.Stored(std::string(text));
      return "'" + std::string(text) + "', which is not a whole number in 32 bits";
    }
    sink.Integer(value);
    return {};
  }
  if (column.kind == ColumnKind::Float || column.kind == ColumnKind::BCD) {
    double value = 0;
    // from_chars ignores the locale, so the decimal mark is a point on every machine. Characters
    // left over after the number make the value unreadable instead of cutting it short.
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end) {
      sink.Null();
      sink.Stored(std::string(text));
      return "'" + std::string(text) + "', which is not a number";
    }
    sink.Real(value);
    // A decimal holds more digits than a fraction: saves compare the decimal as stored.
    if (column.kind == ColumnKind::BCD) sink.Stored(std::string(text));
    return {};
  }
  if (column.kind == ColumnKind::Boolean) {
    // The server writes a boolean as 't' or 'f' in its text form; it is handed on as 1 or 0.
    sink.Integer(text == "t" ? 1 : 0);
    return {};
  }
  if (IsBinaryKind(column.kind)) {
    std::size_t size = 0;
    // PQunescapeBytea needs text that ends in a zero byte, which a string_view does not promise,
    // hence the temporary string; it lives until the call has returned. The result belongs to
    // libpq and is null on failure, which reaches the sink with size 0. It is released right after
    // the sink has seen it, so a sink must copy the bytes and not keep the pointer.
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(std::string(text).c_str()), &size);
    sink.Blob(bytes, bytes ? size : 0);
    if (bytes) PQfreemem(bytes);
    return {};
  }
  sink.Text(text);
  return {};
}

// The server counts parameters from 1. Callers therefore push a value first and then pass the new
// size of the list: after the third push, the size 3 gives "$3".
std::string Parameter(std::size_t number) {
  std::string text(1, '$');
  text.append(std::to_string(number));
  return text;
}

// A new row's key: 16 random bytes from the system's source, written as a version 4 uuid. It is
// made here, not by the server, because a retry must know it without the lost reply.
std::string NewRowKey() {
  std::random_device source;
  unsigned char bytes[16];
  for (std::size_t i = 0; i < sizeof bytes; i += 4) {
    const unsigned int word = source();
    // One 32-bit word fills four bytes, lowest byte first, so the 16 bytes take four draws.
    for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
  }
  // A version 4 uuid has fixed bits: the upper half of byte 6 is 4 and the top two bits of byte 8
  // are 10. A random 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF. The other 122
  // bits stay random.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 group the 32 hex digits as 8-4-4-4-12, which makes 36
    // characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) key.push_back('-');
    key.push_back(kHex[bytes[i] >> 4]);
    key.push_back(kHex[bytes[i] & 0x0f]);
  }
  return key;
}

// Whether `a` and `b` write the same values into the same columns, in whatever order the
// fields were assigned.
bool SameAssignments(const std::vector<Assignment>& a, const std::vector<Assignment>& b) {
  // Equal sizes and a partner in `b` for each entry of `a` are enough as long as no column is
  // assigned twice in one list.
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&b](const Assignment& x) {
           return std::any_of(b.begin(), b.end(), [&x](const Assignment& y) {
             return x.column == y.column && x.value == y.value;
           });
         });
}

// The stored texts are compared besides the values, because two different decimals can read as the
// same floating-point number. Given both ends of both lists, std::equal also answers false when
// their lengths differ.
bool SameRow(const Row& a, const Row& b) {
  return a.bookmark == b.bookmark && a.values == b.values &&
         std::equal(a.stored.begin(), a.stored.end(), b.stored.begin(), b.stored.end(),
                    [](const StoredValue& x, const StoredValue& y) {
                      return x.column == y.column && x.value == y.value;
                    });
}

// The SQL that holds for the column `attribute` of pg_attribute when a unique index covers it
// alone, for every row (no predicate): what INSERT ... ON CONFLICT on that column needs.
std::string UniqueAlone(std::string_view attribute) {
  // `attribute` is pasted into the SQL as an alias, so it must be a name fixed in the code. An
  // index on an expression has 0 in indkey, which is no column's attnum, so it does not count.
  const std::string a(attribute);
  return "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = " + a + ".attrelid AND " +
         "i.indisunique AND i.indnatts = 1 AND i.indkey[0] = " + a + ".attnum AND " +
         "i.indpred IS NULL)";
}

// The mark of a written value a trigger or rule did not keep, in the error of the statement
// that wrote it: "sales-value-not-kept:<column>".
constexpr std::string_view kNotKept = "sales-value-not-kept:";

}  // namespace

// Maps the server's type name to a column kind. The types named here get their kind directly and a
// size of 0; the rest go through KindFromDeclaredType, which supplies both kind and size. The
// declared type keeps the server's own spelling, and LocateIndexed later decides by it.
ColumnInfo PgColumn(std::string name, std::string serverType) {
  ColumnInfo column;
  column.name = std::move(name);
  column.declaredType = std::move(serverType);
  const std::string type = Lower(column.declaredType);
  DeclaredKind kind{ColumnKind::Variant, 0};
  // "timestamp" must be tested before "time", because it begins with the same letters and would
  // otherwise become a Time column.
  if (StartsWith(type, "timestamp")) {
    kind.kind = ColumnKind::DateTime;
  } else if (StartsWith(type, "time")) {
    kind.kind = ColumnKind::Time;
  } else if (type == "bytea") {
    kind.kind = ColumnKind::Blob;
  } else if (type == "uuid") {
    kind.kind = ColumnKind::Guid;
  } else if (type == "json" || type == "jsonb" || type == "xml") {
    kind.kind = ColumnKind::Memo;
  } else if (type == "money") {
    kind.kind = ColumnKind::BCD;
  } else {
    kind = KindFromDeclaredType(type);
  }
  column.kind = kind.kind;
  column.size = kind.size;
  return column;
}

// The left join returns one row per column with the facts about the table repeated in each, so row
// 0 is read for the table and the loop below goes through the columns. Fields 0 to 7 describe the
// table and the session, 8 to 12 the column. Names match without regard to case, but an exact
// spelling wins: with both "Orders" and "orders" present, a request for "orders" gets the second.
PgTableShape ReadPgTableShape(pg::Session& session, const std::string& requested,
                              const std::string& readOnlyBecause) {
  // Only the session's schema is looked in, never the search path; and only a table that the
  // database's owner or a superuser owns is used, so that a role allowed to create tables in
  // that schema cannot put one there for the tills to show and write. The table, its columns
  // and which of them lead a plain btree index come in one statement: one round trip.
  const pg::Result found = session.Exec(
      "SELECT c.oid, c.relname, "
      "has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, 'UPDATE') AND "
      "has_table_privilege(c.oid, 'DELETE'), has_table_privilege(c.oid, 'SELECT'), "
      "current_user, current_setting('transaction_read_only') = 'on', "
      "pg_get_userbyid(c.relowner), "
      "c.relowner = (SELECT datdba FROM pg_database WHERE datname = current_database()) OR "
      "(SELECT rolsuper FROM pg_roles WHERE oid = c.relowner), "
      "a.attname, format_type(a.atttypid, a.atttypmod), "
      "a.attidentity = 'a' OR a.attgenerated <> '', " +
          UniqueAlone("a") +
          ", EXISTS (SELECT 1 FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
          "JOIN pg_am m ON m.oid = x.relam WHERE i.indrelid = c.oid AND i.indkey[0] = a.attnum "
          "AND m.amname = 'btree' AND i.indpred IS NULL AND i.indexprs IS NULL) "
          "FROM (SELECT c.oid, c.relname, c.relowner FROM pg_class c "
          "JOIN pg_namespace n ON n.oid = c.relnamespace "
          "WHERE c.relkind IN ('r', 'p', 'v') AND n.nspname = $2 "
          "AND lower(c.relname) = lower($1) "
          "ORDER BY c.relname = $1 DESC, c.relkind, c.relname LIMIT 1) c "
          "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
          "ORDER BY a.attnum",
      {Value(requested), Value(session.Schema())}, Purpose::Read);
  // No row at all means that no table matched. A table without columns still yields one row, whose
  // column fields are null.
  if (found.Rows() == 0)
    throw Error("The table '" + requested + "' does not exist in the schema '" + session.Schema() +
                "' of the " + session.Name());
  PgTableShape shape;
  // From here on the server's spelling of the name counts, not the requested one, because a quoted
  // identifier is case-sensitive.
  shape.name = std::string(found.Text(0, 1));
  shape.qualified = session.Qualified(shape.name);
  const bool mayWrite = found.Text(0, 2) == "t";
  const bool mayRead = found.Text(0, 3) == "t";
  const std::string role(found.Text(0, 4));
  const bool readOnlySession = found.Text(0, 5) == "t";
  const std::string owner(found.Text(0, 6));
  const bool trustedOwner = found.Text(0, 7) == "t";
  const std::string where = "The table '" + shape.name + "' of the " + session.Name();
  if (!trustedOwner)
    throw Error(where + " (schema '" + session.Schema() + "') belongs to the role '" + owner +
                "', which neither owns the database nor is a superuser, so it may not be the "
                "shop's table; it is not used. Have the database's owner create it, or change "
                "its owner (ALTER TABLE ... OWNER TO)");
  if (!mayRead) throw Error(where + " may not be read by the role '" + role + "'");
  // The first reason that applies is the one shown: the connection's, then the session's, then the
  // role's rights on this very table. The last test is needed even when the connection may save,
  // since the connection counts as writable as soon as one table of the schema is. An empty reason
  // means that the table can be written.
  if (!readOnlyBecause.empty())
    shape.readOnlyReason = where + " is open read-only because " + readOnlyBecause;
  else if (readOnlySession)
    shape.readOnlyReason = where + " is open read-only because the server accepts only reads";
  else if (!mayWrite)
    shape.readOnlyReason =
        where + " is open read-only because the role '" + role + "' may only read it";

  bool identified = false;
  for (int row = 0; row < found.Rows(); ++row) {
    if (found.IsNull(row, 8)) continue;  // a table without columns
    std::string name(found.Text(row, 8));
    // The identity and key columns are kept out of `columns`, so column indexes in the shape, in
    // assignments and in decoded rows count the remaining columns only. A key column without a
    // unique index of its own is hidden too, but leaves `keyed` false, as ON CONFLICT could not
    // use it.
    if (name == kPgRowIdentity) {
      identified = true;
      continue;
    }
    if (name == kPgRowKey) {
      shape.keyed = found.Text(row, 11) == "t";
      continue;
    }
    ColumnInfo column = PgColumn(std::move(name), std::string(found.Text(row, 9)));
    // Field 10 is true for a generated column and for an identity that is GENERATED ALWAYS; the
    // server refuses values written to those. An identity that is BY DEFAULT stays updatable.
    column.updatable = shape.readOnlyReason.empty() && found.Text(row, 10) != "t";
    shape.columns.push_back(std::move(column));
    // `indexed` runs parallel to `columns`: both must grow in the same pass, because HasIndexOn
    // looks up a column by its index in the shape.
    shape.indexed.push_back(found.Text(row, 12) == "t");
  }
  // This holds for views as well: a view opens only when it shows a column of this name.
  if (!identified)
    throw Error(where + " cannot be opened: it has no column " + kPgRowIdentity +
                " to keep its rows in a stable order. Add one with: ALTER TABLE " +
                shape.qualified + " ADD COLUMN " + kPgRowIdentity +
                " bigint GENERATED ALWAYS AS IDENTITY");
  return shape;
}

// The arguments are SQL expressions such as "$1", pasted in as they stand, and not the names
// themselves; the caller binds the names. The left join keeps a table that lacks the key column
// and reports false for both answers. Tables without the identity column are left out, since
// ReadPgTableShape refuses to open them.
std::string PgRowKeysQuery(std::string_view schema, std::string_view identity,
                           std::string_view key) {
  const std::string s(schema), i(identity), k(key);
  return "SELECT c.relname, a.attname IS NOT NULL AS has_column, coalesce(" + UniqueAlone("a") +
         ", false) AS is_unique "
         "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
         "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attname = " +
         k +
         " AND NOT a.attisdropped "
         "WHERE c.relkind IN ('r', 'p') AND n.nspname = " +
         s +
         " AND EXISTS (SELECT 1 FROM pg_attribute d WHERE d.attrelid = c.oid AND d.attname = " + i +
         " AND NOT d.attisdropped)";
}

std::vector<PgRowKeyState> ReadPgRowKeys(pg::Session& session) {
  const pg::Result found = session.Exec(
      "SELECT relname, has_column, is_unique FROM (" + PgRowKeysQuery("$1", "$2", "$3") +
          ") k ORDER BY relname",
      {Value(session.Schema()), Value(std::string(kPgRowIdentity)), Value(std::string(kPgRowKey))},
      Purpose::Read);
  std::vector<PgRowKeyState> tables;
  for (int row = 0; row < found.Rows(); ++row) {
    tables.push_back(
        {std::string(found.Text(row, 0)), found.Text(row, 1) == "t", found.Text(row, 2) == "t"});
  }
  return tables;
}

// The page reader's callback holds `this`, so it is tied to this object, and it needs `select_`,
// which is built only in the body below. The field order set here is relied on throughout: the
// row's id comes first, so shape column i is field i + 1 of a result.
PgRecordset::PgRecordset(std::shared_ptr<pg::Session> session, PgTableShape shape)
    : session_(std::move(session)),
      shape_(std::move(shape)),
      pages_(kFirstChunk, kLargestChunk,
             [this](std::optional<Bookmark> bookmark, std::size_t limit, bool descending) {
               return ReadPage(bookmark, limit, descending);
             }) {
  id_ = QuoteIdentifier(kPgRowIdentity);
  returning_ = id_;
  for (const ColumnInfo& column : shape_.columns) returning_ += ", " + QuoteIdentifier(column.name);
  select_ = "SELECT " + returning_ + " FROM " + shape_.qualified;
}

void PgRecordset::ReportBadValue(std::size_t column, Bookmark row, const std::string& what) {
  badValues_.Report(shape_.name, row, column, shape_.columns[column].name, what);
}

// Expects the field order of `returning_`. Fields after the last column, such as the one KeptGuard
// adds to a RETURNING list, are not looked at.
Row PgRecordset::DecodeRow(const pg::Result& result, int row) {
  Row decoded;
  decoded.bookmark = result.Integer(row, 0);
  decoded.values.resize(shape_.columns.size());
  ValueSink sink;
  for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
    const std::string what = Decode(result, row, static_cast<int>(i + 1), shape_.columns[i], sink);
    decoded.values[i] = std::move(sink.value);
    // One sink serves the whole row. Its stored text has to be cleared after use, or the next
    // column that sets none would inherit it.
    if (sink.stored) {
      decoded.stored.push_back({i, std::move(*sink.stored)});
      sink.stored.reset();
    }
    if (!what.empty()) ReportBadValue(i, decoded.bookmark, what);
  }
  return decoded;
}

// Drops both the read-ahead pages and the copy left by OpenClone. Writes that went through and
// conflicts call it, as either means that rows held here may no longer match the table.
void PgRecordset::ForgetRows() {
  pages_.Drop();
  snapshot_.reset();
}

// Copies the half-open range from `begin` to `end`. The caller makes sure that there is a snapshot
// and that `begin` is not past `end`; the unsigned difference would wrap otherwise.
std::vector<Row> PgRecordset::SnapshotRows(std::size_t begin, std::size_t end) const {
  std::vector<Row> rows;
  rows.reserve(end - begin);
  for (std::size_t row = begin; row < end; ++row) rows.push_back(snapshot_->RowAt(row));
  return rows;
}

// Rows strictly past `bookmark`, nearest first in the direction read. With the ids 10, 15, 18 and
// 20, a descending page before 20 with limit 2 gives 18 and then 15. Continuing from an id and not
// from a row count means that rows deleted in between shift nothing.
std::vector<Row> PgRecordset::ReadPage(std::optional<Bookmark> bookmark, std::size_t limit,
                                       bool descending) {
  std::string sql = select_;
  if (bookmark) sql += " WHERE " + id_ + (descending ? " < $1" : " > $1");
  // Without a bookmark the limit is the sole parameter and therefore $1; with one it moves to $2.
  // The pushes below follow the same order.
  sql += " ORDER BY " + id_ + (descending ? " DESC" : "") + (bookmark ? " LIMIT $2" : " LIMIT $1");
  std::vector<Value> parameters;
  if (bookmark) parameters.emplace_back(*bookmark);
  parameters.emplace_back(static_cast<std::int64_t>(limit));
  const pg::Result result = session_->Exec(sql, parameters, Purpose::Read);
  std::vector<Row> rows;
  for (int row = 0; row < result.Rows(); ++row) rows.push_back(DecodeRow(result, row));
  return rows;
}

// Going to either end of the table gives up the snapshot and asks the page reader again, so that
// other tills' changes come into view. After and Before keep using the snapshot as long as there
// is one.
std::vector<Row> PgRecordset::First(std::size_t count) {
  if (count == 0) return {};
  snapshot_.reset();
  return pages_.First(count);
}

std::vector<Row> PgRecordset::Last(std::size_t count) {
  if (count == 0) return {};
  snapshot_.reset();
  return pages_.Last(count);
}

std::vector<Row> PgRecordset::After(Bookmark bookmark, std::size_t count) {
  // No id can follow the largest one, so the answer is known without asking the server.
  if (count == 0 || bookmark == std::numeric_limits<Bookmark>::max()) return {};
  if (snapshot_) {
    const std::size_t begin = snapshot_->UpperBound(bookmark);
    return SnapshotRows(begin, std::min(begin + count, snapshot_->RowCount()));
  }
  return pages_.After(bookmark, count);
}

std::vector<Row> PgRecordset::Before(Bookmark bookmark, std::size_t count) {
  if (count == 0 || bookmark == std::numeric_limits<Bookmark>::min()) return {};
  if (snapshot_) {
    const std::size_t end = snapshot_->LowerBound(bookmark);
    // The smaller of `count` and `end` is subtracted to keep the unsigned result from wrapping:
    // with 3 rows before the bookmark and 10 wanted, the range is 0 to 3.
    return SnapshotRows(end - std::min(count, end), end);
  }
  return pages_.Before(bookmark, count);
}

// Asks the server even when a snapshot is held, and drops that snapshot, since the row read now
// may differ from its copy. The result is empty when the row is gone.
std::optional<Row> PgRecordset::Fetch(Bookmark bookmark) {
  snapshot_.reset();
  const pg::Result result =
      session_->Exec(select_ + " WHERE " + id_ + " = $1", {Value(bookmark)}, Purpose::Read);
  std::optional<Row> row;
  if (result.Rows() > 0) row = DecodeRow(result, 0);
  // Keep the read-ahead chunk true to what was just read.
  pages_.Refetched(bookmark, row);
  return row;
}

// Reads the id and a single column to keep the pages of a search small. $1 is the last id seen and
// $2 the page size; the searched value is field 1.
std::string PgRecordset::ScanSql(const ColumnInfo& column) const {
  return "SELECT " + id_ + ", " + QuoteIdentifier(column.name) + " FROM " + shape_.qualified +
         " WHERE " + id_ + " > $1 ORDER BY " + id_ + " LIMIT $2";
}

// Searches on the client: it reads the column page by page in id order, tests each decoded value,
// and fetches the whole row for a match. The answer is therefore the match with the smallest id.
// Values that cannot be read are reported on the way, even when they do not match.
template <typename Test>
std::optional<Row> PgRecordset::Scan(std::size_t column, Test test) {
  snapshot_.reset();
  assert(column < shape_.columns.size() && "Scan: column index out of range");
  const ColumnInfo& info = shape_.columns.at(column);
  const std::string sql = ScanSql(info);
  Bookmark from = std::numeric_limits<Bookmark>::min();
  for (;;) {
    const pg::Result result = session_->Exec(
        sql, {Value(from), Value(static_cast<std::int64_t>(kScanChunk))}, Purpose::Read);
    for (int row = 0; row < result.Rows(); ++row) {
      from = result.Integer(row, 0);
      ValueSink sink;
      const std::string what = Decode(result, row, 1, info, sink);
      if (!what.empty()) ReportBadValue(column, from, what);
      // A match deleted since the scan read it is passed over.
      if (test(sink.value)) {
        if (auto found = Fetch(from)) return found;
      }
    }
    // A page that is not full was the last. A table of exactly 8192 rows takes three reads,
    // because the second page is full and only the empty third one shows the end.
    if (static_cast<std::size_t>(result.Rows()) < kScanChunk) return std::nullopt;
  }
}

std::optional<Row> PgRecordset::LocatePrefix(std::size_t column, std::string_view prefix) {
  return Scan(column, [prefix](const Value& value) { return StartsWithPrefix(value, prefix); });
}

// Uses the same comparison as LocateIndexed, so that both ways of finding a key agree on what
// matches.
std::optional<Row> PgRecordset::Locate(std::size_t column, const Value& value) {
  return Scan(column,
              [&value](const Value& stored) { return Matches(stored, CompareOp::Equal, value); });
}

// Looks for all the values in one pass over the column and remembers ids only; the whole rows are
// fetched afterwards, one round trip for each key found. Answers stand at the positions of their
// values, and an empty one means that no row was found.
std::vector<std::optional<Row>> PgRecordset::LocateEach(std::size_t column,
                                                        const std::vector<Value>& values) {
  snapshot_.reset();
  assert(column < shape_.columns.size() && "LocateEach: column index out of range");
  KeysSought keys(values);
  const ColumnInfo& info = shape_.columns.at(column);
  const std::string sql = ScanSql(info);
  Bookmark from = std::numeric_limits<Bookmark>::min();
  // The pass stops as soon as no key is open any more, in the middle of a page if need be;
  // otherwise a page that is not full ends it.
  while (keys.Open() > 0) {
    const pg::Result result = session_->Exec(
        sql, {Value(from), Value(static_cast<std::int64_t>(kEachChunk))}, Purpose::Read);
    for (int row = 0; row < result.Rows() && keys.Open() > 0; ++row) {
      from = result.Integer(row, 0);
      ValueSink sink;
      const std::string what = Decode(result, row, 1, info, sink);
      if (!what.empty()) ReportBadValue(column, from, what);
      keys.Offer(sink.value, from);
    }
    if (static_cast<std::size_t>(result.Rows()) < kEachChunk) break;
  }
  std::vector<std::optional<Row>> rows(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!keys.Found()[i]) continue;
    // A match deleted since the pass read it is searched for again.
    rows[i] = Fetch(*keys.Found()[i]);
    if (!rows[i]) rows[i] = Locate(column, values[i]);
  }
  return rows;
}

// Relies on the assigned values being parameters $1 to $n in the order of `values`, so Insert and
// Update must push them before anything else. The cast stands around the whole CASE, because a
// mark cast inside a branch would fail for each statement, kept or not. When all values were kept
// it adds a 0 behind the row's columns.
std::string PgRecordset::KeptGuard(const std::vector<Assignment>& values) const {
  // An error in RETURNING undoes the whole statement: a column that does not hold the value
  // written makes the cast of the mark fail, and the mark names the column.
  if (values.empty()) return {};
  std::string guard = ", CAST(CASE";
  for (std::size_t i = 0; i < values.size(); ++i)
    guard += " WHEN NOT (" + QuoteIdentifier(shape_.columns[values[i].column].name) +
             " IS NOT DISTINCT FROM " + Parameter(i + 1) + ") THEN '" + std::string(kNotKept) +
             std::to_string(values[i].column) + "'";
  return guard + " ELSE '0' END AS integer)";
}

// Returns quietly when the error carries no mark, so the caller goes on to rethrow the original.
// The number after the mark ends at the first character that is no digit: a message containing
// "sales-value-not-kept:3" followed by a quote names column 3.
void PgRecordset::ThrowIfNotKept(const Error& error, const char* unsaved) const {
  const std::string_view text = error.what();
  const std::size_t at = text.find(kNotKept);
  if (at == std::string_view::npos) return;
  std::size_t column = 0;
  const char* digits = text.data() + at + kNotKept.size();
  std::from_chars(digits, text.data() + text.size(), column);
  if (column >= shape_.columns.size()) return;
  ThrowNotKept(shape_.name, shape_.columns[column].name, unsaved);
}

// Tells two cases apart after a write that touched no row: if the row is still exactly as it was
// read, a trigger or rule held the write back; if not, the row was changed or deleted meanwhile.
bool PgRecordset::HoldsAsRead(const Row& original) {
  std::vector<Value> parameters;
  const std::string where = Unchanged(original, parameters);
  return session_
             ->Exec("SELECT 1 FROM " + shape_.qualified + " WHERE " + where, parameters,
                    Purpose::Read)
             .Rows() > 0;
}

bool PgRecordset::HasIndexOn(std::size_t column) const {
  return shape_.indexed.at(column);
}

// Each answer has three states. An empty outer optional means that the index could not settle this
// key and the caller has to search some other way; an empty inner one means that no such row
// exists; otherwise it holds the row.
std::vector<std::optional<std::optional<Row>>> PgRecordset::LocateIndexed(
    std::size_t column, const std::vector<Value>& values) {
  std::vector<std::optional<std::optional<Row>>> answers(values.size());
  const ColumnInfo& info = shape_.columns.at(column);
  // Equality on text and varchar compares bytes, so the rows whose value folds as a key are
  // exactly those holding one of its spellings; char(n) pads, and other types do not hold text.
  const std::string type = Lower(info.declaredType);
  if ((type != "text" && !type.starts_with("character varying")) || !HasIndexOn(column))
    return answers;
  std::string array = "{";
  std::vector<bool> asked(values.size(), false);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A null key matches no row, so it is settled without asking.
    if (IsNull(values[i])) {
      answers[i] = std::optional<Row>();
      continue;
    }
    const auto* key = std::get_if<std::string>(&values[i]);
    if (!key) continue;
    const auto spellings = detail::Spellings(*key, detail::kMostSpellings);
    // A key that is no text, or has too many spellings, keeps its empty outer answer and does not
    // stop the other keys from being asked.
    if (!spellings) continue;
    asked[i] = true;
    for (const std::string& spelling : *spellings) {
      if (array.size() > 1) array += ',';
      // The elements are quoted so that commas, braces, blanks or the word NULL inside a key stay
      // plain text. Quotes and backslashes get a backslash in front: a"b is written as "a\"b".
      array += '"';
      for (char c : spelling) {
        if (c == '"' || c == '\\') array += '\\';
        array += c;
      }
      array += '"';
    }
  }
  if (array.size() == 1) return answers;
  array += '}';
  snapshot_.reset();
  // Whole rows, so that no key needs a read of its own afterwards.
  const pg::Result result = session_->Exec(
      select_ + " WHERE " + QuoteIdentifier(info.name) + " = ANY($1::text[]) ORDER BY " + id_,
      {Value(array)}, Purpose::Read);
  for (int row = 0; row < result.Rows(); ++row) {
    const Row decoded = DecodeRow(result, row);
    // Rows come in id order and an answer is not overwritten, so each key gets its match with the
    // smallest id, as Locate would give. A key listed twice is answered in both places.
    for (std::size_t i = 0; i < values.size(); ++i)
      if (asked[i] && !answers[i] && Matches(decoded.values[column], CompareOp::Equal, values[i]))
        answers[i] = decoded;
  }
  // What was asked and not found is now known to be missing, which differs from a key that was not
  // asked.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (asked[i] && !answers[i]) answers[i] = std::optional<Row>();
  return answers;
}

void PgRecordset::CheckWritable(const std::vector<Assignment>& values, const char* unsaved) const {
  if (!shape_.readOnlyReason.empty()) throw Error(shape_.readOnlyReason + unsaved);
  CheckColumnsWritable(shape_.name, shape_.columns, values, unsaved);
}

// Builds the condition that the row still holds everything it was read with, so that a save cannot
// overwrite another till's change. Numbering goes on from what the caller has pushed: after two
// assignments the id is $3 and a table of three columns uses $4 to $6. IS NOT DISTINCT FROM makes
// a null equal to a null, which a plain = would not.
std::string PgRecordset::Unchanged(const Row& original, std::vector<Value>& parameters) const {
  parameters.emplace_back(original.bookmark);
  std::string where = id_ + " = " + Parameter(parameters.size());
  for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
    parameters.push_back(StoredValueOf(original, i));
    where += " AND " + QuoteIdentifier(shape_.columns[i].name) + " IS NOT DISTINCT FROM " +
             Parameter(parameters.size());
  }
  return where;
}

// Looks once more whether the row exists, so that the message can tell a changed row from a
// deleted one. It must end in an exception: Update would otherwise go on to decode row 0 of an
// empty result.
void PgRecordset::Conflict(Bookmark bookmark, const char* unsaved) {
  ForgetRows();
  const pg::Result exists =
      session_->Exec("SELECT 1 FROM " + shape_.qualified + " WHERE " + id_ + " = $1",
                     {Value(bookmark)}, Purpose::Read);
  ThrowConflict(shape_.name, exists.Rows() > 0, unsaved);
}

std::optional<Row> PgRecordset::FetchByKey(const std::string& key) {
  const pg::Result result = session_->Exec(
      select_ + " WHERE " + QuoteIdentifier(kPgRowKey) + " = $1", {Value(key)}, Purpose::Read);
  if (result.Rows() == 0) return std::nullopt;
  return DecodeRow(result, 0);
}

// Looks for the row as an earlier, unanswered update would have left it: assigned columns with
// their new values, the others as read. For a row read as ('A', 5) with 7 assigned to the second
// column, it seeks ('A', 7). Searching from the back lets the last assignment to a column count.
// Nothing is found if someone has changed the row since.
std::optional<Row> PgRecordset::FetchUpdated(const Row& original,
                                             const std::vector<Assignment>& values) {
  std::vector<Value> parameters{Value(original.bookmark)};
  std::string sql = select_ + " WHERE " + id_ + " = $1";
  for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
    const auto assigned = std::find_if(values.rbegin(), values.rend(),
                                       [i](const Assignment& a) { return a.column == i; });
    parameters.push_back(assigned != values.rend() ? assigned->value : StoredValueOf(original, i));
    sql += " AND " + QuoteIdentifier(shape_.columns[i].name) + " IS NOT DISTINCT FROM " +
           Parameter(parameters.size());
  }
  const pg::Result result = session_->Exec(sql, parameters, Purpose::Read);
  if (result.Rows() == 0) return std::nullopt;
  return DecodeRow(result, 0);
}

Row PgRecordset::Insert(const std::vector<Assignment>& values) {
  return InsertOnce(values, false);
}

// Retries a save whose outcome may be unknown. If no insert has left its key behind, this is an
// ordinary insert with a new key.
Row PgRecordset::InsertAgain(const std::vector<Assignment>& values) {
  return InsertOnce(values, unknownInsertKey_.has_value());
}

// `saved` is the row an earlier attempt did create. The values may have been edited between the
// attempts; if they differ, the row is updated to them instead of a second one being added. The
// key is forgotten last, so when that update fails the next retry still finds the row.
Row PgRecordset::TakeOver(Row saved, const std::vector<Assignment>& values) {
  ForgetRows();
  const bool holds = std::all_of(values.begin(), values.end(), [&saved](const Assignment& a) {
    return saved.values[a.column] == a.value;
  });
  Row stored = holds ? std::move(saved) : Update(saved, values);
  unknownInsertKey_.reset();
  return stored;
}

// A keyed insert has three outcomes: the new row comes back, the row of an earlier attempt is
// taken over, or an exception leaves. If the connection is lost on the way, the key is kept for
// InsertAgain. For a table without the key column `key` stays empty, and a retry cannot recognise
// an earlier attempt.
Row PgRecordset::InsertOnce(const std::vector<Assignment>& values, bool settling) {
  // A new row: the row of an unknown insert was given up, and must never take its values.
  if (!settling) unknownInsertKey_.reset();
  CheckWritable(values, kNothingSaved);
  std::string key;
  if (shape_.keyed) {
    if (settling) {
      key = *unknownInsertKey_;
      // The earlier attempt was committed, its reply lost: that row is this save.
      if (std::optional<Row> saved = FetchByKey(key)) return TakeOver(std::move(*saved), values);
    } else {
      key = NewRowKey();
    }
  }
  std::string sql = "INSERT INTO " + shape_.qualified;
  std::vector<Value> parameters;
  std::string names, placeholders;
  for (const Assignment& assignment : values) {
    parameters.push_back(assignment.value);
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(shape_.columns[assignment.column].name);
    placeholders += (placeholders.empty() ? "" : ", ") + Parameter(parameters.size());
  }
  // The key goes after the assigned values, because KeptGuard counts those from $1.
  if (!key.empty()) {
    parameters.emplace_back(key);
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(kPgRowKey);
    placeholders += (placeholders.empty() ? "" : ", ") + Parameter(parameters.size());
  }
  // SQL has no form with empty column and value lists, so a row without any assigned value needs
  // DEFAULT VALUES.
  if (names.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    sql += " (" + names + ") VALUES (" + placeholders + ")";
  }
  // An earlier attempt with this key that the server commits only now (its statement was
  // still waiting when the connection dropped) makes this one do nothing, not fail.
  if (!key.empty()) sql += " ON CONFLICT (" + QuoteIdentifier(kPgRowKey) + ") DO NOTHING";
  sql += " RETURNING " + returning_ + KeptGuard(values);
  std::optional<pg::Result> result;
  try {
    result.emplace(session_->Exec(sql, parameters, Purpose::Write, kNothingSaved));
  } catch (const Error& error) {
    ThrowIfNotKept(error, kNothingSaved);
    // With the connection gone the server may or may not have committed the row, so its key is
    // remembered. While still connected, the error is the server's answer that nothing was saved,
    // and there is nothing to remember.
    if (!key.empty() && !session_->IsConnected()) unknownInsertKey_ = key;
    throw;
  }
  ForgetRows();
  if (result->Rows() > 0) {
    unknownInsertKey_.reset();
    return DecodeRow(*result, 0);
  }
  // No row came back: either ON CONFLICT met the row of an earlier attempt, which the key now
  // finds, or a trigger or rule dropped the insert, which is reported as ignored.
  if (!key.empty()) {
    if (std::optional<Row> saved = FetchByKey(key)) return TakeOver(std::move(*saved), values);
  }
  ThrowIgnored(shape_.name, Change::Save);
}

// The write and the check for other tills' changes are one statement, so nobody can get in
// between. The row returned is what the table now holds, including changes a trigger made to
// columns that were not assigned.
Row PgRecordset::Update(const Row& original, const std::vector<Assignment>& values) {
  CheckWritable(values, kNothingSaved);
  assert(original.values.size() == shape_.columns.size() && "Update: row of another table");
  std::vector<Value> parameters;
  std::string sql;
  if (values.empty()) {
    // With nothing to write, the same condition is put into a SELECT. The caller still gets the
    // current row, or a conflict if it has changed.
    sql = select_ + " WHERE ";
  } else {
    sql = "UPDATE " + shape_.qualified + " SET ";
    for (const Assignment& assignment : values) {
      parameters.push_back(assignment.value);
      sql += (parameters.size() > 1 ? ", " : "") +
             QuoteIdentifier(shape_.columns[assignment.column].name) + " = " +
             Parameter(parameters.size());
    }
    sql += " WHERE ";
  }
  // The condition's parameters come after those of SET, as KeptGuard needs the assigned values to
  // start at $1.
  sql += Unchanged(original, parameters);
  if (!values.empty()) sql += " RETURNING " + returning_ + KeptGuard(values);
  std::optional<pg::Result> result;
  try {
    result.emplace(session_->Exec(sql, parameters, Purpose::Write, kNothingSaved));
  } catch (const Error& error) {
    ThrowIfNotKept(error, kNothingSaved);
    // The whole original and its assignments are kept, because the next call counts as a retry
    // only if it repeats both exactly.
    if (!values.empty() && !session_->IsConnected())
      unknownUpdate_ = UnknownChange{original, values};
    throw;
  }
  const bool retried = unknownUpdate_ && SameRow(unknownUpdate_->original, original) &&
                       SameAssignments(unknownUpdate_->values, values);
  // The server has answered, so the unknown update is over, even if this call was for a different
  // row. `retried` had to be worked out before this.
  unknownUpdate_.reset();
  // No row matched the condition. The order of the tests matters: a retry first looks for its own
  // earlier success, which would otherwise be reported as another till's conflict; then comes a
  // row left alone by a rule; what remains is a real conflict.
  if (result->Rows() == 0) {
    // The earlier attempt was committed, its reply lost: the row holds what this one writes.
    if (retried) {
      if (std::optional<Row> saved = FetchUpdated(original, values)) {
        ForgetRows();
        return std::move(*saved);
      }
    }
    // A row that still holds what it was read with was left alone by the table's own rule.
    if (!values.empty() && HoldsAsRead(original)) ThrowIgnored(shape_.name, Change::Save);
    Conflict(original.bookmark, kNothingSaved);
  }
  ForgetRows();
  return DecodeRow(*result, 0);
}

// Deletes the row only if it still holds what was read. RETURNING gives the id just so that the
// number of rows tells whether anything was deleted.
void PgRecordset::Delete(const Row& original) {
  CheckWritable({}, kNothingDeleted);
  assert(original.values.size() == shape_.columns.size() && "Delete: row of another table");
  std::vector<Value> parameters;
  const std::string sql = "DELETE FROM " + shape_.qualified + " WHERE " +
                          Unchanged(original, parameters) + " RETURNING " + id_;
  std::optional<pg::Result> result;
  try {
    result.emplace(session_->Exec(sql, parameters, Purpose::Write, kNothingDeleted));
  } catch (const Error&) {
    if (!session_->IsConnected()) unknownDelete_ = UnknownChange{original, {}};
    throw;
  }
  const bool retried = unknownDelete_ && SameRow(unknownDelete_->original, original);
  unknownDelete_.reset();
  if (result->Rows() == 0) {
    // The earlier attempt was committed, its reply lost: the row is gone, as this one meant.
    if (retried && !Fetch(original.bookmark)) {
      ForgetRows();
      return;
    }
    if (HoldsAsRead(original)) ThrowIgnored(shape_.name, Change::Deletion);
    Conflict(original.bookmark, kNothingDeleted);
  }
  ForgetRows();
}

// Copies the whole table into memory as a clone whose columns are all marked as not updatable, and
// keeps the same rows as this recordset's snapshot.
std::unique_ptr<Clone> PgRecordset::OpenClone() {
  std::vector<ColumnInfo> columns = shape_.columns;
  for (ColumnInfo& column : columns) column.updatable = false;
  auto rows = std::make_shared<RowStore>(shape_.columns.size());
  // Keyset pages, so that neither the client library nor the server holds the whole table at
  // once, all in one read-only transaction that sees one state of the table: the server keeps
  // that state for it without holding up anyone's save. A connection made anew between two
  // pages would read outside the transaction, so the copy fails instead.
  const std::string sql = select_ + " WHERE " + id_ + " > $1 ORDER BY " + id_ + " LIMIT $2";
  session_->Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, Purpose::Read);
  // Taken after BEGIN, so it identifies the connection that the transaction belongs to. It is
  // compared after each page, before any row of that page is added.
  const std::size_t connection = session_->Connections();
  // Ends the transaction when an exception leaves the loop. The session is shared, so later
  // statements would otherwise run inside this read-only transaction. The destructor catches the
  // session's errors because it may run while another exception is on its way.
  struct Ending {
    pg::Session& session;
    bool committed = false;
    ~Ending() {
      if (committed || !session.IsConnected()) return;
      try {
        session.Exec("ROLLBACK", {}, Purpose::Read);
      } catch (const Error&) {
        // A connection that broke took its transaction with it.
      }
    }
  } ending{*session_};
  Bookmark from = std::numeric_limits<Bookmark>::min();
  for (;;) {
    const pg::Result result = session_->Exec(
        sql, {Value(from), Value(static_cast<std::int64_t>(kCloneChunk))}, Purpose::Read);
    if (session_->Connections() != connection)
      throw Error("The connection to the " + session_->Name() + " was lost while the table '" +
                  shape_.name + "' was read; try again");
    for (int row = 0; row < result.Rows(); ++row) {
      from = result.Integer(row, 0);
      // The appender is the sink here, so values go straight into the store without a Row being
      // built for each.
      RowStore::RowAppender appender = rows->BeginRow(from);
      for (std::size_t i = 0; i < shape_.columns.size(); ++i) {
        const std::string what =
            Decode(result, row, static_cast<int>(i + 1), shape_.columns[i], appender);
        if (!what.empty()) ReportBadValue(i, from, what);
      }
      appender.Finish();
    }
    // 20000 rows come as pages of 8192, 8192 and 3616; the short third page ends the loop.
    if (static_cast<std::size_t>(result.Rows()) < kCloneChunk) break;
  }
  session_->Exec("COMMIT", {}, Purpose::Read);
  ending.committed = true;
  pages_.Drop();
  // Clone and snapshot share one store, so this assignment has to come before the move below.
  // After and Before now answer from it without a round trip, until a write, a search on the
  // server, a Fetch, or a jump to either end drops the snapshot.
  snapshot_ = rows;
  return MakeMemoryClone(shape_.name, std::move(columns), std::move(rows));
}

}  // namespace engine::detail
