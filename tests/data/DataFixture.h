// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared pieces of the data layer's tests: SQLite files built by code in a temporary
// directory, a second SQLite connection playing "another program", the main window's
// connection, datasets and fields built in code, a link that records what the dataset tells
// its views, and a scripted answerer for message boxes.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "engine/Recordset.h"
#include "platform/MessageBox.h"
#include "platform/TComponent.h"
#include "tests/support/SalesComponents.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

namespace datatest {

using testsupport::ConnectionStringFor;
using testsupport::ErrorOf;
using testsupport::Identifier;
using testsupport::Lines;
using testsupport::Number;
using testsupport::Sqlite;
using testsupport::TempDir;
using testsupport::Text;

// Products P-01 red 1500, P-02 blue -5, P-03 with no colour and no price, P-04 with a colour
// of 40 bytes, O'Brien (a key with an apostrophe) green 7.
void AddStandardProducts(Sqlite& db);
// Sales S-1 (P-01, 2), S-2 (P-02, 1), S-3 (X-99, matches no product), S-4 (null product).
void AddStandardSales(Sqlite& db);
// A database file with the tables (the sales table checked: testsupport::SalesSchema), the
// standard products and the standard sales.
std::string StandardDatabase(const TempDir& dir);

// The stores the data layer saves to: a SQLite database file in each of its journal modes
// (rollback journal, write-ahead log), and a database on a PostgreSQL server (the test server
// every test of the program shares).
enum class StoreKind { File, WalFile, Server };
// Every store, and the file stores only, for INSTANTIATE_TEST_SUITE_P.
inline auto AllStores() {
  return testing::Values(StoreKind::File, StoreKind::WalFile, StoreKind::Server);
}
inline auto FileStores() {
  return testing::Values(StoreKind::File, StoreKind::WalFile);
}

// The standard database (the tables, the standard products and sales) in a store of its own,
// removed afterwards. SQL given to Exec and Rows must read the same on both: quote "Sale110".
class Store {
 public:
  explicit Store(StoreKind kind);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  StoreKind Kind() const { return kind_; }
  std::string ConnectionString() const;
  // The database file (the file store; empty for the server).
  const std::string& Path() const { return path_; }
  // The column that keeps the table's rows in the order they were added.
  const char* RowOrder() const { return kind_ == StoreKind::Server ? "sales_row_id" : "rowid"; }
  // Another program's statements on the store, run by another program: on a file the sqlite3
  // shell, a process of its own, so that its open and close meet the data layer's locks as
  // any other program's would.
  void Exec(const std::string& sql);
  std::vector<std::vector<std::string>> Rows(const std::string& sql);

 private:
  StoreKind kind_;
  TempDir dir_;
  std::string path_;
  std::string database_;
  std::unique_ptr<testsupport::PgClient> server_;
};

// "File", "WalFile" or "Server", for the names of tests run on each store.
std::string StoreKindName(StoreKind kind);
std::string StoreName(const testing::TestParamInfo<StoreKind>& info);

// The main window's data components (testsupport::SalesComponents) over a database file or a
// store; with `load`, their loaded steps run at once in the main window's order, which opens
// the connection and both datasets.
struct SalesForm : testsupport::SalesComponents {
  explicit SalesForm(const std::string& databasePath, bool load = true)
      : SalesComponents(ConnectionStringFor(databasePath),
                        load ? Opening::Loaded : Opening::OnLoad) {}
  explicit SalesForm(const Store& store, bool load = true)
      : SalesComponents(store.ConnectionString(), load ? Opening::Loaded : Opening::OnLoad) {}
};

// Records every notification as a short text: "active", "editing", "changed",
// "scrolled N", "record <field>" ("record *" for the whole row), "update", "layout".
class RecordingLink : public data::TDataLink {
 public:
  std::vector<std::string> events;
  // Runs on UpdateData, as a view's pending input would be handed over.
  std::function<void()> pendingInput;

  std::vector<std::string> Take() { return std::exchange(events, {}); }
  void ActiveChanged() override { events.push_back("active"); }
  void EditingChanged() override { events.push_back("editing"); }
  void DataSetChanged() override { events.push_back("changed"); }
  void DataSetScrolled(int distance) override {
    events.push_back("scrolled " + std::to_string(distance));
  }
  void RecordChanged(data::TField* field) override {
    events.push_back("record " + (field ? field->FieldName() : std::string("*")));
  }
  void UpdateData() override {
    events.push_back("update");
    if (pendingInput) pendingInput();
  }
  void LayoutChanged() override { events.push_back("layout"); }
};

// Passes every call to the engine's cursor and counts the rows it hands out; it can also
// report the rows as not updatable, as the engine does for a file it may only read.
class CountingRecordset : public engine::Recordset {
 public:
  CountingRecordset(std::unique_ptr<engine::Recordset> inner, std::size_t& rowsRead, bool updatable)
      : inner_(std::move(inner)), rowsRead_(rowsRead), updatable_(updatable) {}

  const std::string& TableName() const override { return inner_->TableName(); }
  const std::vector<engine::ColumnInfo>& Columns() const override { return inner_->Columns(); }
  bool IsUpdatable() const override { return updatable_ && inner_->IsUpdatable(); }
  std::vector<engine::Row> First(std::size_t count) override { return Count(inner_->First(count)); }
  std::vector<engine::Row> Last(std::size_t count) override { return Count(inner_->Last(count)); }
  std::vector<engine::Row> After(engine::Bookmark bookmark, std::size_t count) override {
    return Count(inner_->After(bookmark, count));
  }
  std::vector<engine::Row> Before(engine::Bookmark bookmark, std::size_t count) override {
    return Count(inner_->Before(bookmark, count));
  }
  std::optional<engine::Row> Fetch(engine::Bookmark bookmark) override {
    auto row = inner_->Fetch(bookmark);
    if (row) ++rowsRead_;
    return row;
  }
  std::optional<engine::Row> LocatePrefix(std::size_t column, std::string_view prefix) override {
    return inner_->LocatePrefix(column, prefix);
  }
  std::optional<engine::Row> Locate(std::size_t column, const engine::Value& value) override {
    return inner_->Locate(column, value);
  }
  engine::Row Insert(const std::vector<engine::Assignment>& values) override {
    return inner_->Insert(values);
  }
  engine::Row InsertAgain(const std::vector<engine::Assignment>& values) override {
    return inner_->InsertAgain(values);
  }
  engine::Row Update(const engine::Row& original,
                     const std::vector<engine::Assignment>& values) override {
    return inner_->Update(original, values);
  }
  void Delete(const engine::Row& original) override { inner_->Delete(original); }
  void DropReadAhead() override { inner_->DropReadAhead(); }
  std::unique_ptr<engine::Clone> OpenClone() override { return inner_->OpenClone(); }
  std::vector<std::string> TakeValueReports() override { return inner_->TakeValueReports(); }

 private:
  std::vector<engine::Row> Count(std::vector<engine::Row> rows) {
    rowsRead_ += rows.size();
    return rows;
  }
  std::unique_ptr<engine::Recordset> inner_;
  std::size_t& rowsRead_;
  bool updatable_;
};

class CountingQuery : public data::TADOQuery {
 public:
  using data::TADOQuery::TADOQuery;
  std::size_t rowsRead = 0;
  bool updatable = true;

 protected:
  std::unique_ptr<engine::Recordset> OpenCursor() override {
    return std::make_unique<CountingRecordset>(data::TADOQuery::OpenCursor(), rowsRead, updatable);
  }
};

// A connection and one counting query over `table` with one wide string field, `keyField`.
struct CountingForm {
  CountingForm(const std::string& path, const std::string& table, const std::string& keyField);

  platform::TComponent root{nullptr};
  data::TADOConnection* connection;
  CountingQuery* query;
  data::TField* key;
  data::TDataSource* source;
};

// The values of a field over every row of the dataset, from the first row on.
std::vector<std::string> Column(data::TDataSet& dataSet, const std::string& fieldName);

}  // namespace datatest
