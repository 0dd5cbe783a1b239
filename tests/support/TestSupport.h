// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Pieces every test folder shares: a temporary directory, whole files read and written, a
// program run to its end, a direct SQLite connection that builds fixtures and reads files back
// as another program would, the tables the main window binds, design values as the design
// reader gives them, and a recorder for message boxes. No Qt: the engine's tests link it too.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DesignValue.h"
#include "platform/MessageBox.h"

namespace testsupport {

// A fresh temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs the enclosed code in `directory` and returns to the previous working directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Replaces `path` with exactly `bytes`, and reads a whole file back.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The names of what `folder` holds, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// What a program run by RunProgram did: its exit code (-1 when it did not exit by itself)
// and what it wrote to the streams kept.
struct ProgramRun {
  int exitCode = -1;
  std::string output;
};
// Which of its streams RunProgram keeps: both together, standard output or standard error.
enum class Streams { Both, Output, Errors };
// Runs `program` with `arguments` (each one argument, whatever it holds) and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      Streams keep = Streams::Both);

// The design's connection string over `dataSource`:
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<dataSource>;Persist Security Info=False".
std::string ConnectionStringFor(const std::string& dataSource);

// A direct SQLite connection standing for another program, creating the file when missing; it
// waits up to ten seconds for a lock another connection holds. Failures throw
// std::runtime_error with SQLite's message and the statement.
class Sqlite {
 public:
  explicit Sqlite(const std::string& path);
  ~Sqlite();
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void Exec(const std::string& sql);
  // Runs `sql` with parameters bound in order; "<null>" binds null.
  void Exec(const std::string& sql, const std::vector<std::string>& parameters);
  // Every row of `sql`, each value as text, null as "<null>".
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  // The first column of every row of `sql`.
  std::vector<std::string> Column(const std::string& sql);
  // Every row of `sql` as one line, its values joined by '|' (null as "<null>").
  std::vector<std::string> Lines(const std::string& sql);
  // The first line of `sql`, "<no row>" when it has none.
  std::string Value(const std::string& sql);
  // For what the helpers above do not cover (a collation of its own, ...).
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// How the two tables the main window binds are declared, beyond the columns of its design.
struct SalesSchema {
  // The sales table refuses a negative product_num and gives house_no the default 'H-0'.
  bool checked = false;
  // For a PostgreSQL server: "Sale110" keeps its letter case, and each table gets the hidden
  // identity column sales_row_id that keeps its rows in order.
  bool server = false;
  // With `server`: each table also gets the hidden key column sales_row_key that salesdb
  // gives new tables; without it, the tables are as tables made before that key.
  bool rowKey = true;
  // The declared length of product_color (the server enforces it; SQLite only records it).
  int colorSize = 20;
};
// The statements that create product100 and Sale110 with the columns the main window binds
// (Sale110 without a key), both tables or one; a test whose point is another declaration of
// one table takes the other from here.
std::string SalesTablesSql(const SalesSchema& schema = {});
std::string ProductTableSql(const SalesSchema& schema = {});
std::string SaleTableSql(const SalesSchema& schema = {});
void CreateSalesTables(Sqlite& db, const SalesSchema& schema = {});
// Appends a product; "<null>" stores null.
void AddProduct(Sqlite& db, const std::string& number, const std::string& color,
                const std::string& price);
// Appends a sale; "<null>" stores null.
void AddSale(Sqlite& db, const std::string& saleNo, const std::string& productNo,
             const std::string& productNum);

// What `action` throws (the text of a std::exception), or "<no error>" when it throws nothing.
std::string ErrorOf(const std::function<void()>& action);

// Design values as the design reader hands them to a component's settings.
platform::DesignValue Text(std::string text);
platform::DesignValue Number(std::int64_t number);
platform::DesignValue Identifier(std::string identifier);
platform::DesignValue Lines(std::vector<std::string> lines);
platform::DesignValue Set(std::vector<std::string> members);

// Records every message box and answers from a queue (Ok when the queue is empty).
// Installs itself on construction; the previous handler comes back on destruction.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  void Answer(platform::MessageAnswer answer) { answers_.push_back(answer); }
  const std::vector<platform::MessageBoxRequest>& Shown() const { return shown_; }
  std::vector<std::string> Texts() const;
  // The boxes (their texts) shown since the last Take, which forgets them.
  std::vector<platform::MessageBoxRequest> Take() { return std::exchange(shown_, {}); }
  std::vector<std::string> TakeTexts();

 private:
  platform::MessageBoxHandler previous_;
  std::deque<platform::MessageAnswer> answers_;
  std::vector<platform::MessageBoxRequest> shown_;
};

}  // namespace testsupport
