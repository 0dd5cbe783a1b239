// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/NewServerTables.h"

#include <algorithm>

#include "PgRecordset_p.h"
#include "PgSession_p.h"

namespace engine {
namespace {

// The server takes at most 65535 parameters a statement.
constexpr std::size_t kMostParameters = 60000;
// This cap decides up to 60 columns (60 * 1000 = 60000); wider rows are held to fewer by
// kMostParameters.
constexpr std::size_t kMostRows = 1000;

}  // namespace

// Only the character kinds look at size: 40 gives VARCHAR(40), while zero or less gives TEXT with
// no limit. Only the binary kinds look at server; the other names are the same for both databases.
std::string DeclaredTypeFor(ColumnKind kind, int size, bool server) {
  switch (kind) {
    case ColumnKind::WideString:
    case ColumnKind::String:
    case ColumnKind::FixedChar:
      return size > 0 ? "VARCHAR(" + std::to_string(size) + ")" : "TEXT";
    case ColumnKind::Memo:
    case ColumnKind::Guid:
    case ColumnKind::Variant:
      return "TEXT";
    case ColumnKind::SmallInt:
    case ColumnKind::Word:
      return "SMALLINT";
    case ColumnKind::Integer:
    case ColumnKind::AutoInc:
      return "INTEGER";
    case ColumnKind::LargeInt:
      return "BIGINT";
    case ColumnKind::BCD:
      return "NUMERIC";
    case ColumnKind::Float:
      return "DOUBLE PRECISION";
    case ColumnKind::Boolean:
      return "BOOLEAN";
    case ColumnKind::DateTime:
      return "TIMESTAMP";
    case ColumnKind::Date:
      return "DATE";
    case ColumnKind::Time:
      return "TIME";
    case ColumnKind::Bytes:
    case ColumnKind::VarBytes:
    case ColumnKind::Blob:
      return server ? "BYTEA" : "BLOB";
  }
  // Reached only by a value that none of the cases names.
  return "TEXT";
}

// Opens the transaction that holds the tables, indexes and rows made through this object.
// PostgreSQL can roll back CREATE TABLE and CREATE INDEX, so an abandoned copy leaves none of them
// behind.
NewServerTables::NewServerTables(const std::string& location)
    : session_(std::make_unique<pg::Session>(location)) {
  session_->Exec("BEGIN", {}, pg::Purpose::Write);
  open_ = true;
}

// Rolls back unless Commit succeeded. Errors are caught here because an exception leaving a
// destructor ends the program.
NewServerTables::~NewServerTables() {
  if (!open_) return;
  try {
    session_->Exec("ROLLBACK", {}, pg::Purpose::Write);
  } catch (const Error&) {
    // A connection that is gone took its transaction with it.
  }
}

const std::string& NewServerTables::Name() const {
  return session_->Name();
}

// Matches without regard to case, and counts partitioned tables and views as well as ordinary
// tables, but only in the session's schema.
bool NewServerTables::Exists(const std::string& table) {
  return session_
             ->Exec(
                 "SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "WHERE c.relkind IN ('r', 'p', 'v') AND n.nspname = $2 AND "
                 "lower(c.relname) = lower($1)",
                 {Value(table), Value(session_->Schema())}, pg::Purpose::Read)
             .Rows() > 0;
}

void NewServerTables::CreateTable(const std::string& table,
                                  const std::vector<std::pair<std::string, std::string>>& columns) {
  std::string sql = "CREATE TABLE " + session_->Qualified(table) + " (";
  // Names are quoted but types go in as they are, so a type must be valid SQL. The trailing comma
  // is right even for the last column, since the identity column follows.
  for (const auto& [name, type] : columns) sql += pg::QuoteIdentifier(name) + " " + type + ", ";
  sql += pg::QuoteIdentifier(detail::kPgRowIdentity) +
         " bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, " +
         pg::QuoteIdentifier(detail::kPgRowKey) + " " + detail::kPgRowKeyType + ")";
  session_->Exec(sql, {}, pg::Purpose::Write, "; nothing was copied");
}

// The index is given no name, so PostgreSQL picks one that is free in the schema.
void NewServerTables::CreateIndex(const std::string& table, const std::string& column) {
  session_->Exec(
      "CREATE INDEX ON " + session_->Qualified(table) + " (" + pg::QuoteIdentifier(column) + ")",
      {}, pg::Purpose::Write, "; nothing was copied");
}

// Works out how many rows fit in one statement: 3 columns give 1000 (the row cap), 100 columns
// give 600 (60000 / 100). The inner max avoids dividing by zero; the outer one keeps at least one
// row.
NewServerTables::Inserter::Inserter(pg::Session& session, std::string sql, std::size_t columns)
    : session_(&session),
      sql_(std::move(sql)),
      columns_(columns),
      rowsPerStatement_(std::max<std::size_t>(
          1, std::min(kMostRows, kMostParameters / std::max<std::size_t>(columns, 1)))) {}

// Sends nothing: rows still held are dropped, so Flush must be called after the last Add and
// before Commit.
NewServerTables::Inserter::~Inserter() = default;
NewServerTables::Inserter::Inserter(Inserter&&) noexcept = default;

void NewServerTables::Inserter::Add(std::vector<Value> values) {
  // Checked before anything is stored, so held_ always contains whole rows.
  if (values.size() != columns_) throw Error("A row to copy has the wrong number of values");
  for (Value& value : values) held_.push_back(std::move(value));
  // held_ counts values, not rows: with 3 columns the statement goes out at 3000 values.
  if (held_.size() >= rowsPerStatement_ * columns_) Flush();
}

void NewServerTables::Inserter::Flush() {
  // Also keeps the division below from seeing zero columns, as held_ is then always empty.
  if (held_.empty()) return;
  std::string sql = sql_;
  const std::size_t rows = held_.size() / columns_;
  std::size_t parameter = 0;
  // Numbers run on across rows, in the order of held_: two rows of two columns give " ($1, $2),
  // ($3, $4)".
  for (std::size_t row = 0; row < rows; ++row) {
    sql += row ? ", (" : " (";
    for (std::size_t column = 0; column < columns_; ++column) {
      sql += column ? ", $" : "$";
      sql += std::to_string(++parameter);
    }
    sql += ")";
  }
  session_->Exec(sql, held_, pg::Purpose::Write, "; nothing was copied");
  // Reached only when the insert succeeded.
  held_.clear();
}

// The text stops at VALUES, and Flush adds the row groups. The Inserter keeps the address of this
// object's session, so it must not be used after this object is gone.
NewServerTables::Inserter NewServerTables::PrepareInsert(const std::string& table,
                                                         const std::vector<std::string>& columns) {
  std::string sql = "INSERT INTO " + session_->Qualified(table) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i ? ", " : "") + pg::QuoteIdentifier(columns[i]);
  sql += ") VALUES";
  return Inserter(*session_, std::move(sql), columns.size());
}

// If COMMIT throws, open_ stays true and the destructor still tries to roll back.
void NewServerTables::Commit() {
  session_->Exec("COMMIT", {}, pg::Purpose::Write, "; nothing was copied");
  open_ = false;
}

// Needs at least one name. A single statement drops all the tables or none, and a missing one is
// passed over.
void NewServerTables::Drop(const std::vector<std::string>& tables) {
  std::string sql = "DROP TABLE IF EXISTS ";
  for (std::size_t i = 0; i < tables.size(); ++i)
    sql += (i ? ", " : "") + session_->Qualified(tables[i]);
  session_->Exec(sql, {}, pg::Purpose::Write);
}

// Gives each table a unique row key in one transaction, and returns them all with a flag telling
// which were changed. A table already unique is listed but left alone; one with the column gets
// the constraint; one without gets the column.
std::vector<UpgradedTable> UpgradeServerTables(const std::string& location) {
  static constexpr const char* kUnchanged = "; nothing was changed";
  pg::Session session(location);
  session.Exec("BEGIN", {}, pg::Purpose::Write, kUnchanged);
  std::vector<UpgradedTable> tables;
  try {
    for (const detail::PgRowKeyState& table : detail::ReadPgRowKeys(session)) {
      tables.push_back({table.table, !table.isUnique});
      if (table.isUnique) continue;
      const std::string key = pg::QuoteIdentifier(detail::kPgRowKey);
      session.Exec("ALTER TABLE " + session.Qualified(table.table) +
                       (table.hasColumn ? " ADD UNIQUE (" + key + ")"
                                        : " ADD COLUMN " + key + " " + detail::kPgRowKeyType),
                   {}, pg::Purpose::Write, kUnchanged);
    }
    // Thrown inside the try, so the transaction is rolled back on this path too.
    if (tables.empty())
      throw Error("The schema '" + session.Schema() + "' of the " + session.Name() +
                  " holds no table with the column " + detail::kPgRowIdentity +
                  " (made by salesdb create or salesdb copy)" + kUnchanged);
    session.Exec("COMMIT", {}, pg::Purpose::Write, kUnchanged);
  } catch (const Error&) {
    try {
      session.Exec("ROLLBACK", {}, pg::Purpose::Write);
    } catch (const Error&) {
      // A connection that is gone took its transaction with it.
    }
    // Rethrows the first error, not one from the ROLLBACK, whose handler has already ended.
    throw;
  }
  return tables;
}

}  // namespace engine
