// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LegacyFixture.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace legacytest {
namespace {

// sqlite3_close refuses to close a connection that still has unfinalized statements, so a
// Statement must be destroyed before its Database.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The connection goes out through `db` because the returned statement depends on it; the caller
// must keep `db` alive longer than the statement.
Statement Prepare(const std::string& path, const std::string& sql, Database& db) {
  sqlite3* handle = nullptr;
  // Opened read-only without the create flag, so a missing file is an error instead of a new empty
  // database.
  const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  // SQLite usually hands back a handle even when opening fails, and it must still be closed, so
  // `db` takes it before the result is checked.
  db.reset(handle);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(handle));
  return Statement(statement);
}

// Chooses by the type of the stored value, not the column's declared type, so SQLite converts
// nothing between types and one column may yield different kinds from row to row.
engine::Value ColumnValue(sqlite3_stmt* statement, int i) {
  switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
      return std::int64_t{sqlite3_column_int64(statement, i)};
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, i);
    case SQLITE_TEXT:
      // The byte count sets the length, so text with a NUL inside is kept whole.
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, i));
      // SQLite returns a null pointer for a zero-length blob; that becomes empty Bytes, distinct
      // from the null value below.
      return data ? engine::Bytes(data, data + sqlite3_column_bytes(statement, i))
                  : engine::Bytes();
    }
    default:
      return engine::Value{};
  }
}

}  // namespace

std::string FixtureFolder() {
  std::error_code ignored;
  if (!std::filesystem::is_directory(LEGACY_FIXTURES, ignored)) return {};
  // If the path cannot be resolved, canonical returns an empty one, which callers see as a missing
  // folder.
  return std::filesystem::canonical(LEGACY_FIXTURES, ignored).string();
}

// With the folder missing this is just `name`, relative to the current directory, so tests use
// REQUIRE_LEGACY_FIXTURES first.
std::string FixturePath(const std::string& name) {
  return (std::filesystem::path(FixtureFolder()) / name).string();
}

const std::vector<LegacyFixture>& Fixtures() {
  static const std::vector<LegacyFixture> fixtures{
      {"jet3-testV1997.mdb", 3, {"Table1", "Table2", "Table3", "Table4"}},
      {"jet4-decimal.mdb", 4, {"test"}},
      {"jet4-delcol.mdb", 4, {"Table1"}},
      {"jet4-test2.mdb", 4, {"MSP_PROJECTS"}},
      {"jet4-unicode.mdb", 4, {"Table"}},
  };
  return fixtures;
}

RunResult RunSalesdb(const std::vector<std::string>& arguments) {
  return testsupport::RunProgram(SALESDB_PATH, arguments);
}

std::vector<std::vector<engine::Value>> SqliteRows(const std::string& path,
                                                   const std::string& table) {
  // A table name cannot be a bound parameter, so it is quoted as an identifier with inner quotes
  // doubled: a"b becomes "a""b". The closing quote is added in the query.
  std::string quoted = "\"";
  for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  // Declared before the statement so that it is destroyed after it.
  Database db;
  const Statement statement = Prepare(path, "SELECT * FROM " + quoted + "\" ORDER BY rowid", db);
  std::vector<std::vector<engine::Value>> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<engine::Value> row;
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i)
      row.push_back(ColumnValue(statement.get(), i));
    rows.push_back(std::move(row));
  }
  // The loop ends on errors too; without this check, a read that broke off would pass for a
  // shorter table.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
  return rows;
}

}  // namespace legacytest
