// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The save rules every provider of engine::Recordset keeps, written once and run against a
// SQLite database file and a database on the PostgreSQL server: a save is made, or refused
// with the same message and nothing written, when another program changed or deleted the row,
// when a trigger of the table drops the save, and when a trigger puts another value in a column
// written, when a value is one the table rejects (then the corrected value saves), and when the
// save meets a fault outside the program (then the same save made again is made exactly once).
// The other program is the sqlite3 shell (or Python's sqlite3, to hold a lock) on the file and
// another connection on the server.
#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/server/ServerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TcpProxy.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;

enum class Provider { File, Server };

// The sales table in one store, with three sales S1 (P-01), S2 (P-02, etc 'x'), S3 (P-03).
class Store {
 public:
  virtual ~Store() = default;
  virtual std::string ConnectionString() const = 0;
  // Another program's statements.
  virtual void Exec(const std::string& sql) = 0;
  // sale_no|product_no|etc of every sale in the order they were added.
  virtual std::vector<std::string> Rows() = 0;
};

class FileStore : public Store {
 public:
  FileStore() : path_(dir_.File("db2.mdb")) {
    testsupport::Sqlite(path_).Exec(
        "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15), product_num "
        "INTEGER CONSTRAINT product_num_not_negative CHECK (product_num >= 0), house_no "
        "VARCHAR(10), etc VARCHAR(100));"
        "INSERT INTO Sale110 VALUES ('S1', 'P-01', 1, 'H1', NULL), ('S2', 'P-02', 2, 'H2', 'x'),"
        " ('S3', 'P-03', 3, 'H3', NULL);");
  }
  std::string ConnectionString() const override { return testsupport::ConnectionStringFor(path_); }
  const std::string& Path() const { return path_; }
  void Exec(const std::string& sql) override {
    const testsupport::ProgramRun run =
        testsupport::RunProgram("sqlite3", {"-bail", "-cmd", ".timeout 5000", path_, sql});
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  std::vector<std::string> Rows() override {
    return testsupport::Sqlite(path_).Lines(
        "SELECT sale_no || '|' || ifnull(product_no, '') || '|' || ifnull(etc, '') FROM Sale110 "
        "ORDER BY rowid");
  }

 private:
  testsupport::TempDir dir_;
  std::string path_;
};

class ServerStore : public Store {
 public:
  explicit ServerStore(const std::string& location) : location_(location), admin_(location) {
    admin_.Exec(
        "ALTER TABLE \"Sale110\" ADD CONSTRAINT product_num_not_negative CHECK (product_num >= "
        "0)");
    admin_.Exec(
        "INSERT INTO \"Sale110\" (sale_no, product_no, product_num, house_no, etc) VALUES "
        "('S1', 'P-01', 1, 'H1', NULL), ('S2', 'P-02', 2, 'H2', 'x'), ('S3', 'P-03', 3, 'H3', "
        "NULL)");
  }
  std::string ConnectionString() const override { return ServerConnectionString(location_); }
  void Exec(const std::string& sql) override { admin_.Exec(sql); }
  std::vector<std::string> Rows() override {
    std::vector<std::string> rows;
    for (const auto& row : admin_.Rows(
             "SELECT sale_no || '|' || coalesce(product_no, '') || '|' || coalesce(etc, '') FROM "
             "\"Sale110\" ORDER BY sales_row_id"))
      rows.push_back(row.at(0));
    return rows;
  }

 private:
  std::string location_;
  PgClient admin_;
};

class RecordsetContract : public ServerTest, public testing::WithParamInterface<Provider> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (GetParam() == Provider::File)
      store_ = std::make_unique<FileStore>();
    else
      store_ = std::make_unique<ServerStore>(Location());
    connection_ = engine::Connection::Open(store_->ConnectionString());
    sales_ = connection_->Execute("Select * from Sale110");
  }
  // The sale read as the grid reads it, by its number.
  engine::Row Sale(const std::string& saleNo) {
    for (const engine::Row& row : sales_->First(10))
      if (std::get<std::string>(row.values[0]) == saleNo) return row;
    ADD_FAILURE() << saleNo << " is not there";
    return {};
  }
  // A statement of the other program, in the store's own dialect.
  void Other(const std::string& file, const std::string& server) {
    store_->Exec(GetParam() == Provider::File ? file : server);
  }

  std::unique_ptr<Store> store_;
  std::unique_ptr<engine::Connection> connection_;
  std::unique_ptr<engine::Recordset> sales_;
};

engine::Value Text(const char* text) {
  return engine::Value(std::string(text));
}

const std::vector<std::string> kInitial = {"S1|P-01|", "S2|P-02|x", "S3|P-03|"};

TEST_P(RecordsetContract, SavesAreMadeAndReturnTheRowAsStored) {
  const engine::Row updated = sales_->Update(Sale("S2"), {{4, Text("y")}});
  EXPECT_EQ(std::get<std::string>(updated.values[4]), "y");
  const engine::Row inserted = sales_->Insert({{0, Text("S4")}, {1, Text("P-04")}});
  EXPECT_EQ(std::get<std::string>(inserted.values[1]), "P-04");
  sales_->Delete(Sale("S3"));
  EXPECT_EQ(store_->Rows(), (std::vector<std::string>{"S1|P-01|", "S2|P-02|y", "S4|P-04|"}));
}

TEST_P(RecordsetContract, ASaveIsRefusedAndNothingWrittenWhenTheRowIsNotAsRead) {
  enum class Save { Update, Delete, Insert };  // S2's product_no to P-50, S2, or S4 with P-50
  const std::string skipRow =
      "CREATE FUNCTION skip_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; "
      "END $$; ";
  const std::string keepProduct =
      "CREATE FUNCTION keep_product() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "NEW.product_no := 'P-00'; RETURN NEW; END $$; ";
  const std::string dropped =
      "The database refused or ignored this save to a row of 'Sale110': a trigger of the table "
      "dropped it; nothing was saved";
  const std::string notKept =
      "The column 'product_no' of table 'Sale110' did not keep the value written: the table's "
      "triggers or rules decide it; nothing was saved";
  const struct {
    const char* name;
    std::string fileSql;
    std::string serverSql;
    Save save;
    std::string message;
    std::vector<std::string> after;
  } cases[] = {
      {"another program changed the row",
       "UPDATE Sale110 SET etc = 'theirs' WHERE sale_no = 'S2'",
       "UPDATE \"Sale110\" SET etc = 'theirs' WHERE sale_no = 'S2'",
       Save::Update,
       "Another program changed this row of 'Sale110' since it was read; nothing was saved",
       {"S1|P-01|", "S2|P-02|theirs", "S3|P-03|"}},
      {"another program deleted the row",
       "DELETE FROM Sale110 WHERE sale_no = 'S2'",
       "DELETE FROM \"Sale110\" WHERE sale_no = 'S2'",
       Save::Update,
       "Another program deleted this row of 'Sale110' since it was read; nothing was saved",
       {"S1|P-01|", "S3|P-03|"}},
      {"another program changed the row deleted",
       "UPDATE Sale110 SET etc = 'theirs' WHERE sale_no = 'S2'",
       "UPDATE \"Sale110\" SET etc = 'theirs' WHERE sale_no = 'S2'",
       Save::Delete,
       "Another program changed this row of 'Sale110' since it was read; nothing was deleted",
       {"S1|P-01|", "S2|P-02|theirs", "S3|P-03|"}},
      {"a trigger drops the save",
       "CREATE TRIGGER t BEFORE UPDATE ON Sale110 BEGIN SELECT RAISE(IGNORE); END",
       skipRow +
           "CREATE TRIGGER t BEFORE UPDATE ON \"Sale110\" FOR EACH ROW EXECUTE FUNCTION skip_row()",
       Save::Update, dropped, kInitial},
      {"a trigger drops the deletion",
       "CREATE TRIGGER t BEFORE DELETE ON Sale110 BEGIN SELECT RAISE(IGNORE); END",
       skipRow +
           "CREATE TRIGGER t BEFORE DELETE ON \"Sale110\" FOR EACH ROW EXECUTE FUNCTION skip_row()",
       Save::Delete,
       "The database refused or ignored the deletion of a row of 'Sale110': a trigger of the "
       "table dropped it; nothing was deleted",
       kInitial},
      {"a trigger drops the new row",
       "CREATE TRIGGER t BEFORE INSERT ON Sale110 BEGIN SELECT RAISE(IGNORE); END",
       skipRow +
           "CREATE TRIGGER t BEFORE INSERT ON \"Sale110\" FOR EACH ROW EXECUTE FUNCTION skip_row()",
       Save::Insert, dropped, kInitial},
      {"a trigger puts another value in a column written",
       "CREATE TRIGGER t AFTER UPDATE ON Sale110 BEGIN UPDATE Sale110 SET product_no = 'P-00' "
       "WHERE rowid = new.rowid; END",
       keepProduct + "CREATE TRIGGER t BEFORE UPDATE ON \"Sale110\" FOR EACH ROW EXECUTE "
                     "FUNCTION keep_product()",
       Save::Update, notKept, kInitial},
      {"a trigger puts another value in a column of the new row",
       "CREATE TRIGGER t AFTER INSERT ON Sale110 BEGIN UPDATE Sale110 SET product_no = 'P-00' "
       "WHERE rowid = new.rowid; END",
       keepProduct + "CREATE TRIGGER t BEFORE INSERT ON \"Sale110\" FOR EACH ROW EXECUTE "
                     "FUNCTION keep_product()",
       Save::Insert, notKept, kInitial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const engine::Row read = Sale("S2");
    Other(c.fileSql, c.serverSql);
    const std::string message = ErrorOf([&] {
      switch (c.save) {
        case Save::Update:
          sales_->Update(read, {{1, Text("P-50")}});
          break;
        case Save::Delete:
          sales_->Delete(read);
          break;
        case Save::Insert:
          sales_->Insert({{0, Text("S4")}, {1, Text("P-50")}});
          break;
      }
    });
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(store_->Rows(), c.after);
  }
}

engine::Value Number(std::int64_t number) {
  return engine::Value(number);
}

// A value the table's CHECK constraint rejects: the save is refused with the store's own
// message, which names the constraint, and nothing is written; the row as read still saves
// once the value is corrected, and so does the new row.
TEST_P(RecordsetContract, ABadValueIsRefusedNamingWhatRejectsItAndTheCorrectedValueSaves) {
  const engine::Row read = Sale("S2");
  const std::string updated = ErrorOf([&] {
    sales_->Update(read, {{2, Number(-1)}, {4, Text("y")}});
  });
  EXPECT_NE(updated.find("product_num_not_negative"), std::string::npos) << updated;
  const std::string inserted = ErrorOf([&] { sales_->Insert({{0, Text("S4")}, {2, Number(-3)}}); });
  EXPECT_NE(inserted.find("product_num_not_negative"), std::string::npos) << inserted;
  EXPECT_EQ(store_->Rows(), kInitial);

  EXPECT_EQ(sales_->Update(read, {{2, Number(5)}, {4, Text("y")}}).values[2], Number(5));
  EXPECT_EQ(sales_->InsertAgain({{0, Text("S4")}, {2, Number(3)}}).values[2], Number(3));
  EXPECT_EQ(store_->Rows(),
            (std::vector<std::string>{"S1|P-01|", "S2|P-02|y", "S3|P-03|", "S4||"}));
}

// A save that meets a fault outside the program is reported truly, and the same save made
// again is made exactly once. On the server the fault is the connection cut by the network
// after the server committed the save (the TCP proxy drops the reply and cuts): the outcome is
// unknown, and the till says the save may not have been made. A save to a file is committed or
// not before the call returns, so its outcome is never unknown; its fault is another process
// (Python's sqlite3) holding the file's write lock longer than the save waits: the save is
// refused, nothing is written, and once the lock is gone the same save is made, once.
TEST_P(RecordsetContract, ASaveCutOffByAFaultIsMadeExactlyOnceWhenMadeAgain) {
  enum class Save { Update, Insert, Delete };
  const struct {
    const char* name;
    Save save;
    std::vector<std::string> after;
  } cases[] = {
      {"an update", Save::Update, {"S1|P-01|", "S2|P-50|x", "S3|P-03|"}},
      {"a new row", Save::Insert, {"S1|P-01|", "S2|P-02|x", "S3|P-03|", "S4|P-50|"}},
      {"a deletion", Save::Delete, {"S1|P-01|", "S3|P-03|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::optional<testsupport::TcpProxy> proxy;
    std::optional<testsupport::ChildProcess> locker;
    if (GetParam() == Provider::Server) {
      proxy.emplace(Server().SocketFolder() / ".s.PGSQL.5432");
      sales_.reset();
      connection_ = engine::Connection::Open(ServerConnectionString(proxy->Location(database_)));
      sales_ = connection_->Execute("Select * from Sale110");
    } else {
      connection_->SetBusyTimeout(200);
    }
    const engine::Row read = Sale("S2");
    const auto save = [&](bool again) {
      switch (c.save) {
        case Save::Update:
          sales_->Update(read, {{1, Text("P-50")}});
          break;
        case Save::Insert:
          if (again)
            sales_->InsertAgain({{0, Text("S4")}, {1, Text("P-50")}});
          else
            sales_->Insert({{0, Text("S4")}, {1, Text("P-50")}});
          break;
        case Save::Delete:
          sales_->Delete(read);
          break;
      }
    };
    if (proxy) {
      proxy->SetFault(testsupport::TcpProxy::Fault::DropNextReplyAndCut);
    } else {
      locker.emplace(
          std::vector<std::string>{"/usr/bin/python3", "-c",
                                   "import sqlite3, sys, time\n"
                                   "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                   "db.execute('BEGIN EXCLUSIVE')\n"
                                   "print('locked', flush=True)\n"
                                   "time.sleep(600)\n",
                                   static_cast<FileStore&>(*store_).Path()});
      ASSERT_EQ(locker->Read(std::chrono::seconds(30), "locked"),
                std::vector<std::string>{"locked"});
    }
    const std::string message = ErrorOf([&] { save(false); });
    if (proxy) {
      EXPECT_NE(message.find("was lost"), std::string::npos) << message;
      EXPECT_NE(message.find("the save may not have been made"), std::string::npos) << message;
      EXPECT_EQ(proxy->RepliesDropped(), 1);
      EXPECT_EQ(store_->Rows(), c.after) << "the server committed it before the reply was lost";
    } else {
      EXPECT_NE(message.find("is locked by another program"), std::string::npos) << message;
      locker->Signal(SIGKILL);
      locker->Wait();
      EXPECT_EQ(store_->Rows(), kInitial) << "nothing was written";
    }
    EXPECT_EQ(ErrorOf([&] { save(true); }), "<no error>");
    EXPECT_EQ(store_->Rows(), c.after);
    // The cursor holds the row as saved: a change to it saves as any other.
    if (c.save == Save::Update) {
      EXPECT_NO_THROW(sales_->Update(Sale("S2"), {{4, Text("later")}}));
    }
    sales_.reset();
    connection_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Providers, RecordsetContract,
                         testing::Values(Provider::File, Provider::Server),
                         [](const testing::TestParamInfo<Provider>& info) {
                           return std::string(info.param == Provider::File ? "File" : "Server");
                         });

}  // namespace
}  // namespace servertest
