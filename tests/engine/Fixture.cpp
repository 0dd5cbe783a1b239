/*
 * Builds the surroundings of a test: a temporary folder, a raw SQLite connection, a connection
 * string and whole-file reads and writes. TempDir and RawDb tie their resource to the object's
 * lifetime: the constructor acquires it or throws, and the destructor releases it. Value is built
 * on Rows, and an SQL error from Exec or from preparing a query both marks the running test as
 * failed and throws. Declare a RawDb after the TempDir that holds its file, so that it closes
 * before the folder is removed.
 */
#include "Fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace enginetest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "enginetest-XXXXXX").string();
  // mkdtemp overwrites the X's in place with the name it chose, so pattern must be a writable
  // buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A folder whose owner rights were taken away could not be emptied, so they are added back
  // first. Both calls report into the error code, which keeps the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

RawDb::RawDb(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // Copied before the close, because the text belongs to the connection. The close is needed
    // here since the destructor does not run when the constructor throws.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw std::runtime_error("cannot open fixture: " + message);
  }
  // Fixtures need no durability; the engine's own connection keeps synchronous=EXTRA.
  sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
}

RawDb::~RawDb() {
  sqlite3_close(db_);
}

void RawDb::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "?";
    sqlite3_free(error);
    ADD_FAILURE() << "fixture SQL failed: " << message << "\n" << sql;
    throw std::runtime_error(message);
  }
}

std::vector<std::string> RawDb::Rows(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db_);
    ADD_FAILURE() << "fixture query failed: " << message << "\n" << sql;
    throw std::runtime_error(message);
  }
  std::vector<std::string> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (i) row += '|';
      const auto* text = sqlite3_column_text(statement, i);
      // A null column comes back as a null pointer, which must not be appended.
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    rows.push_back(row);
  }
  // An unfinalized statement would make sqlite3_close refuse to close the connection.
  sqlite3_finalize(statement);
  return rows;
}

std::string RawDb::Value(const std::string& sql) {
  const auto rows = Rows(sql);
  // The marker keeps an empty result apart from a null, which reads NULL.
  return rows.empty() ? std::string("<no row>") : rows.front();
}

std::string ConnectionStringFor(const std::string& dataSource) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataSource +
         ";Persist Security Info=False";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace enginetest
