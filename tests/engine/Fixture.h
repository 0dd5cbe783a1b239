// Helpers for the engine tests: a temporary folder that removes itself, and direct SQLite
// access for building fixture files and for checking what a file holds afterwards.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A second, independent connection to a database file, standing for another program.
class RawDb {
 public:
  explicit RawDb(const std::string& path);  // creates the file when missing
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  // Runs statements; fails the test (and throws) on an error.
  void Exec(const std::string& sql);
  // The rows of a query, each column as text ("NULL" for null), joined by '|'.
  std::vector<std::string> Rows(const std::string& sql);
  // The single value of a query, as text.
  std::string Value(const std::string& sql);
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;Persist Security Info=False"
std::string ConnectionStringFor(const std::string& dataSource);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace enginetest
