// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "DataFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include "platform/Exceptions.h"

namespace datatest {
namespace {

using testsupport::PgClient;
using testsupport::TestServer;

// Both stores read these as they stand (a quoted name keeps its letter case on the server).
constexpr const char* kStandardProducts =
    "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES"
    " ('P-01', 'red', 1500), ('P-02', 'blue', -5), ('P-03', NULL, NULL),"
    " ('P-04', 'a colour of forty bytes, well past 30', 1),"
    " ('O''Brien', 'green', 7);";
// No row ids are given, so the rows are numbered as they are listed, from S-1 to S-4.
constexpr const char* kStandardSales =
    "INSERT INTO \"Sale110\" (sale_no, product_no, product_num, house_no, etc) VALUES"
    " ('S-1', 'P-01', 2, 'H-1', 'first'), ('S-2', 'P-02', 1, 'H-2', NULL),"
    " ('S-3', 'X-99', 3, NULL, NULL), ('S-4', NULL, NULL, NULL, NULL);";

// Runs `sql` on the file `path` in the sqlite3 shell, waiting up to ten seconds for a lock.
void RunShell(const std::string& path, const std::string& sql) {
  // -bail stops at the first failing statement, and -cmd sets the lock timeout, in milliseconds,
  // before `sql` runs.
  const testsupport::ProgramRun run =
      testsupport::RunProgram("sqlite3", {"-bail", "-cmd", ".timeout 10000", path, sql});
  // Throwing ends the test at once, with the shell's output in the message, instead of letting it
  // go on without the change.
  if (run.exitCode != 0)
    throw std::runtime_error("sqlite3 " + path + " failed on " + sql + ": " + run.output);
}

}  // namespace

// The tables must exist already; this only adds rows.
void AddStandardProducts(Sqlite& db) {
  db.Exec(kStandardProducts);
}

void AddStandardSales(Sqlite& db) {
  db.Exec(kStandardSales);
}

// The connection that fills the file is local, so it is closed by the time the caller uses the
// path.
std::string StandardDatabase(const TempDir& dir) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  testsupport::CreateSalesTables(db, {.checked = true});
  AddStandardProducts(db);
  AddStandardSales(db);
  return path;
}

// The file kinds return early and leave server_ null, which is how the other methods tell a file
// from a server.
Store::Store(StoreKind kind) : kind_(kind) {
  if (kind != StoreKind::Server) {
    path_ = StandardDatabase(dir_);
    // SQLite records write-ahead logging in the file itself, so this short-lived connection sets
    // it for every later one.
    if (kind == StoreKind::WalFile) Sqlite(path_).Exec("PRAGMA journal_mode=WAL");
    return;
  }
  static int next = 0;
  // The process id keeps test processes sharing the server apart, and the counter keeps one
  // process's stores apart: process 4711 makes data_4711_0, then data_4711_1.
  database_ = "data_" + std::to_string(getpid()) + "_" + std::to_string(next++);
  TestServer& server = TestServer::Shared();
  // A database can't be created from inside itself, so a temporary client connects to "postgres"
  // for this.
  PgClient(server.Location("postgres")).Exec("CREATE DATABASE " + database_);
  server_ = std::make_unique<PgClient>(server.Location(database_));
  // The server enforces declared lengths, which SQLite only records: P-04's colour needs 40.
  server_->Exec(testsupport::SalesTablesSql({.checked = true, .server = true, .colorSize = 40}));
  // server_ is set by now, so Exec sends these to the new database.
  Exec(kStandardProducts);
  Exec(kStandardSales);
}

Store::~Store() {
  if (!server_) return;
  // The store's own connection must go first, as it is in the database to be dropped; FORCE then
  // ends sessions that a test left open.
  server_.reset();
  PgClient(TestServer::Shared().Location("postgres"))
      .Exec("DROP DATABASE " + database_ + " WITH (FORCE)");
}

std::string Store::ConnectionString() const {
  if (kind_ != StoreKind::Server) return ConnectionStringFor(path_);
  return "Provider=PostgreSQL;Data Source=\"" + TestServer::Shared().Location(database_) + "\"";
}

void Store::Exec(const std::string& sql) {
  if (server_)
    server_->Exec(sql);
  else
    RunShell(path_, sql);
}

std::vector<std::vector<std::string>> Store::Rows(const std::string& sql) {
  // For a file, each call opens a new connection in this process, so it sees only what has been
  // committed.
  return server_ ? server_->Rows(sql) : Sqlite(path_).Rows(sql);
}

std::string StoreKindName(StoreKind kind) {
  switch (kind) {
    case StoreKind::File:
      return "File";
    case StoreKind::WalFile:
      return "WalFile";
    case StoreKind::Server:
      break;
  }
  return "Server";
}

std::string StoreName(const testing::TestParamInfo<StoreKind>& info) {
  return StoreKindName(info.param);
}

// Every component is made with root as its owner, so the raw pointers are never deleted here.
// Nothing asks for an opening, so the test opens the query itself.
CountingForm::CountingForm(const std::string& path, const std::string& table,
                           const std::string& keyField) {
  connection = new data::TADOConnection(&root);
  connection->SetConnectionString(ConnectionStringFor(path));
  query = new CountingQuery(&root);
  query->SetName("ADOQuery2");
  query->SetConnection(connection);
  query->SetSQL({"Select * from " + table});
  key = new data::TWideStringField(&root);
  key->SetFieldName(keyField);
  key->SetDataSet(query);
  source = new data::TDataSource(&root);
  source->SetDataSet(query);
  for (platform::TComponent* component : root.Components()) component->Loaded();
}

// Moves the dataset's own cursor and leaves it at the end, so a caller that needs its row must go
// back to it. An empty dataset gives an empty list.
std::vector<std::string> Column(data::TDataSet& dataSet, const std::string& fieldName) {
  std::vector<std::string> values;
  dataSet.First();
  while (!dataSet.Eof()) {
    values.push_back(dataSet.FieldByName(fieldName)->AsString());
    dataSet.Next();
  }
  return values;
}

}  // namespace datatest
