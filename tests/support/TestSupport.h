// Pieces every test folder shares: a temporary directory, a direct SQLite connection that
// builds fixtures and reads files back as another program would, the tables the main window
// binds, and a recorder for message boxes.
#pragma once

#include <sqlite3.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// A direct SQLite connection, creating the file when missing; it waits up to ten seconds for
// a lock another connection holds. Failures throw std::runtime_error with SQLite's message.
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

 private:
  sqlite3* db_ = nullptr;
};

// product100 and Sale110 with the columns the main window binds (Sale110 without a key).
void CreateSalesTables(Sqlite& db);
// Appends a product; "<null>" stores null.
void AddProduct(Sqlite& db, const std::string& number, const std::string& color,
                const std::string& price);
// Appends a sale; "<null>" stores null.
void AddSale(Sqlite& db, const std::string& saleNo, const std::string& productNo,
             const std::string& productNum);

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
