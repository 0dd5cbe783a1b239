// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Writing a new SQLite database file from scratch, for tools that create demo and benchmark
// data. Not used by the program, which only opens existing files.
//
// Everything written goes into one transaction. Commit() makes the file complete; a
// NewDatabase destroyed without Commit() (an error, an exception) removes the file again, so
// a failed creation leaves nothing behind.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Value.h"

namespace engine {

namespace sqlite {
class Database;
class Statement;
}  // namespace sqlite

class NewDatabase {
 public:
  enum class Creation {
    kNewFile,       // creates `path`; a file of that name is refused, never overwritten
    kCallersEmpty,  // `path` is an empty file the caller created for this database
  };
  // Creates the file `path` (or takes the caller's empty one). Throws engine::Error when a file
  // of that name exists (it is never overwritten) or when it cannot be created.
  explicit NewDatabase(const std::string& path, Creation creation = Creation::kNewFile);
  ~NewDatabase();
  NewDatabase(const NewDatabase&) = delete;
  NewDatabase& operator=(const NewDatabase&) = delete;

  // Runs schema statements written by the caller ("CREATE TABLE ..."); data never goes
  // through here but through an Inserter. Throws engine::Error.
  void Execute(std::string_view sql);

  // Adds rows to one table, with the values bound to a prepared statement.
  class Inserter {
   public:
    ~Inserter();
    Inserter(Inserter&&) noexcept;
    Inserter& operator=(Inserter&&) = delete;
    // One value per column named at PrepareInsert, in that order. Throws engine::Error.
    void Add(const std::vector<Value>& values);

   private:
    friend class NewDatabase;
    Inserter(std::unique_ptr<sqlite::Statement> statement, std::size_t columns);
    std::unique_ptr<sqlite::Statement> statement_;
    std::size_t columns_;
  };
  // The Inserter is used only before Commit() and must not outlive this NewDatabase.
  Inserter PrepareInsert(std::string_view table, const std::vector<std::string>& columns);

  // Commits the transaction and closes the file. Throws engine::Error (the file is then
  // removed when this object is destroyed).
  void Commit();

 private:
  std::string path_;
  std::unique_ptr<sqlite::Database> database_;
  bool committed_ = false;
};

}  // namespace engine
