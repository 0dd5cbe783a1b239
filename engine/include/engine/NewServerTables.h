// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Writing new tables on a PostgreSQL server, for the tools that copy a shop's database there.
// The program itself only reads and saves rows of existing tables.
//
// Everything written goes into one transaction: Commit() makes the tables exist; a
// NewServerTables destroyed without Commit() (an error, an exception) leaves the server as it
// was. Each table made here carries the hidden identity column sales_row_id, which numbers the
// rows in the order they are added and keeps the program's order stable, and the hidden key
// column sales_row_key (uuid, unique), which a till fills for each new row before sending it,
// so that a save whose reply was lost is made exactly once when it is made again. Rows copied
// here keep it null (a unique column may hold many nulls).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Value.h"

namespace engine {

namespace pg {
class Session;
}  // namespace pg

// The type a new column of `kind` is declared with, read back as the same kind on a server and
// in a SQLite file. `size` is the longest text or the declared size (0: none).
std::string DeclaredTypeFor(ColumnKind kind, int size, bool server);

class NewServerTables {
 public:
  // Connects to `location` and begins the transaction. Throws engine::Error naming the server
  // and database.
  explicit NewServerTables(const std::string& location);
  ~NewServerTables();
  NewServerTables(const NewServerTables&) = delete;
  NewServerTables& operator=(const NewServerTables&) = delete;

  // "database 'shop' on server 'backoffice:5432'"
  const std::string& Name() const;
  // Whether a table of that name (exactly, or in another letter case) is visible already.
  bool Exists(const std::string& table);
  // Creates `table` with the columns (name, declared type) and the hidden identity and key
  // columns.
  void CreateTable(const std::string& table,
                   const std::vector<std::pair<std::string, std::string>>& columns);
  // Creates a plain index of `table` on `column`, in the same transaction.
  void CreateIndex(const std::string& table, const std::string& column);

  // Adds rows to one table, many to a statement; values travel as bound parameters.
  class Inserter {
   public:
    ~Inserter();
    Inserter(Inserter&&) noexcept;
    Inserter& operator=(Inserter&&) = delete;
    // One value per column named at PrepareInsert, in that order. Throws engine::Error.
    void Add(std::vector<Value> values);
    // Sends the rows still held. Throws engine::Error.
    void Flush();

   private:
    friend class NewServerTables;
    Inserter(pg::Session& session, std::string sql, std::size_t columns);
    pg::Session* session_;
    std::string sql_;  // INSERT INTO "t" ("a", "b") VALUES
    std::size_t columns_;
    std::size_t rowsPerStatement_;
    std::vector<Value> held_;
  };
  // The Inserter is used only before Commit() and must not outlive this object.
  Inserter PrepareInsert(const std::string& table, const std::vector<std::string>& columns);

  // Commits the transaction. Throws engine::Error (nothing is then kept).
  void Commit();

  // Drops `tables` in a transaction of their own, after a commit (a copy whose check failed).
  void Drop(const std::vector<std::string>& tables);

 private:
  std::unique_ptr<pg::Session> session_;
  bool open_ = false;
};

// A table UpgradeServerTables looked at, and what it did to it.
struct UpgradedTable {
  std::string name;
  bool changed = false;  // false: it had its key already
};

// Gives each table of the location's schema that carries sales_row_id (the tables the tools
// made) the key column sales_row_key of the tables made now, in one transaction: the column
// where it is missing (its existing rows keep null), the unique index where only that is
// missing. Tables that have it are left alone, so running it again changes nothing. Throws
// engine::Error naming the server and database when it cannot connect or alter a table (the
// role does not own it), or when the schema holds no such table; nothing is then changed.
std::vector<UpgradedTable> UpgradeServerTables(const std::string& location);

}  // namespace engine
