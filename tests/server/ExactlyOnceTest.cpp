// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves whose reply the network loses, through a TCP proxy between the till and the server
// (tests/support/TcpProxy): the server commits the till's insert, update or delete, the reply
// is dropped and the connection cut, the till says the save may not have been made, and the
// same save made again (as the grid makes it: the same post, or leaving the row again) leaves
// exactly one row with the right values, read by another connection. A real change by another
// till is still refused. Tables made before the row key get a notice at start-up, and once
// upgraded the retried insert is settled exactly once there too.
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/NewServerTables.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/Till.h"
#include "tests/support/TcpProxy.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;
using testsupport::TcpProxy;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kNoError = "<no error>";

class ExactlyOnceTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    admin->Exec(
        "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES "
        "('P-01', 'red', 1500), ('P-02', 'blue', 20)");
    AddSales();
  }
  void AddSales() {
    admin->Exec(
        "INSERT INTO \"Sale110\" (sale_no, product_no, product_num) VALUES "
        "('S-1', 'P-01', 2), ('S-2', 'P-02', 1)");
  }

  // Every sale as the server holds it, in order, read by another connection.
  Rows Sales() {
    return admin->Rows(
        "SELECT sale_no, product_no, product_num::text, etc FROM \"Sale110\" ORDER BY "
        "sales_row_id");
  }
  std::string KeyedSales() {
    return admin->Column("SELECT count(*) FROM \"Sale110\" WHERE sales_row_key IS NOT NULL").at(0);
  }
  // Makes `save` with the server's reply dropped and the connection cut, after the server
  // committed it; checks that the till says the outcome is unknown and the server holds
  // `committed`.
  void LoseTheReplyOf(const std::function<void()>& save, const Rows& committed) {
    proxy.SetFault(TcpProxy::Fault::DropNextReplyAndCut);
    const std::string lost = ErrorOf(save);
    EXPECT_NE(lost.find("was lost"), std::string::npos) << lost;
    EXPECT_NE(lost.find("the save may not have been made"), std::string::npos) << lost;
    EXPECT_EQ(proxy.RepliesDropped(), 1);
    EXPECT_EQ(Sales(), committed) << "the server committed the save before its reply was lost";
  }

  TcpProxy proxy{Server().SocketFolder() / ".s.PGSQL.5432"};
  testsupport::BoxRecorder boxes;
};

struct SaveCase {
  const char* name;
  std::function<void(Till&)> begin;  // up to the save
  std::function<void(Till&)> save;   // made, its reply lost, then made again
  Rows sales;                        // what the server holds once the save is made again
  const char* keyedSales;            // how many sales carry a row key then
  // What the user changes between the two attempts (nothing: the same save made again).
  std::function<void(Till&)> change = nullptr;
  // What the server holds once the first attempt is committed, when `change` differs.
  Rows committed = {};
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

void TypeNewSale(Till& till) {
  till->ADOQuery2->Append();
  till->ADOQuery2->FieldByName("sale_no")->SetAsString("S-3");
  till->ADOQuery2->FieldByName("product_no")->SetAsString("P-02");
  till->ADOQuery2->FieldByName("product_num")->SetAsString("5");
}

void EditFirstSale(Till& till) {
  till->ADOQuery2->First();
  till->ADOQuery2->Edit();
  till->ADOQuery2->FieldByName("product_num")->SetAsString("7");
  till->ADOQuery2->FieldByName("etc")->SetAsString("changed");
}

const Rows kWithNewSale = {
    {"S-1", "P-01", "2", "<null>"}, {"S-2", "P-02", "1", "<null>"}, {"S-3", "P-02", "5", "<null>"}};
const Rows kWithFirstEdited = {{"S-1", "P-01", "7", "changed"}, {"S-2", "P-02", "1", "<null>"}};

class LostReplyTest : public ExactlyOnceTest, public testing::WithParamInterface<SaveCase> {};

// Regression: a save whose reply the network lost was made twice when made again.
TEST_P(LostReplyTest, TheSameSaveMadeAgainIsMadeExactlyOnce) {
  const SaveCase& c = GetParam();
  Till till(proxy.Location(database_));
  till.WaitForTheProducts();
  EXPECT_TRUE(boxes.Texts().empty()) << "tables with the row key need no notice";
  c.begin(till);
  const std::string saleNo = till.Field("sale_no");
  const std::string productNum = till.Field("product_num");
  LoseTheReplyOf([&] { c.save(till); }, c.change ? c.committed : c.sales);
  // The row keeps the user's values after an unknown outcome.
  EXPECT_EQ(till.Field("sale_no"), saleNo);
  EXPECT_EQ(till.Field("product_num"), productNum);
  if (c.change) c.change(till);

  EXPECT_EQ(ErrorOf([&] { c.save(till); }), kNoError);
  EXPECT_EQ(Sales(), c.sales);
  EXPECT_EQ(KeyedSales(), c.keyedSales);
  EXPECT_EQ(till->ADOQuery2->State(), data::TDataSetState::dsBrowse);
  // The till shows what the server holds.
  till->ADOQuery2->Last();
  EXPECT_EQ(till.Field("sale_no"), c.sales.back()[0]);
  EXPECT_EQ(till.Field("product_num"), c.sales.back()[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostReplyTest,
    testing::Values(SaveCase{"NewSalePosted", TypeNewSale, [](Till& t) { t->ADOQuery2->Post(); },
                             kWithNewSale, "1"},
                    SaveCase{"NewSaleLeftByMovingUp", TypeNewSale,
                             [](Till& t) { t->ADOQuery2->Prior(); }, kWithNewSale, "1"},
                    // The user changes the new sale before saving it again: the sale saved by
                    // the first attempt takes the change, and is not saved a second time.
                    SaveCase{"NewSaleChangedThenPosted", TypeNewSale,
                             [](Till& t) { t->ADOQuery2->Post(); },
                             Rows{kWithNewSale[0], kWithNewSale[1], {"S-3", "P-02", "6", "again"}},
                             "1",
                             [](Till& t) {
                               t->ADOQuery2->FieldByName("product_num")->SetAsString("6");
                               t->ADOQuery2->FieldByName("etc")->SetAsString("again");
                             },
                             kWithNewSale},
                    SaveCase{"EditPosted", EditFirstSale, [](Till& t) { t->ADOQuery2->Post(); },
                             kWithFirstEdited, "0"},
                    SaveCase{"EditLeftByMovingDown", EditFirstSale,
                             [](Till& t) { t->ADOQuery2->Next(); }, kWithFirstEdited, "0"},
                    SaveCase{"Deletion", [](Till& t) { t->ADOQuery2->First(); },
                             [](Till& t) { t->ADOQuery2->Delete(); },
                             Rows{{"S-2", "P-02", "1", "<null>"}}, "0"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// A new sale whose reply was lost is given up (Esc), and the grid shows it as the server
// committed it; the next new sale is another sale, even when its first post is refused and it
// is posted again: it never takes the place of the one given up.
// Regression: a new sale given up after a lost reply was taken over by the next new sale.
TEST_F(ExactlyOnceTest, ANewSaleGivenUpIsNeverTakenOverByTheNext) {
  Till till(proxy.Location(database_));
  till.WaitForTheProducts();
  TypeNewSale(till);
  LoseTheReplyOf([&] { till->ADOQuery2->Post(); }, kWithNewSale);
  till->ADOQuery2->Cancel();
  till->ADOQuery2->Last();
  EXPECT_EQ(till.Field("sale_no"), "S-3");

  admin->Exec("ALTER TABLE \"Sale110\" ADD CHECK (product_num >= 0)");
  till->ADOQuery2->Append();
  till->ADOQuery2->FieldByName("sale_no")->SetAsString("S-4");
  till->ADOQuery2->FieldByName("product_num")->SetAsString("-1");
  const std::string refused = ErrorOf([&] { till->ADOQuery2->Post(); });
  EXPECT_NE(refused.find("check constraint"), std::string::npos) << refused;
  till->ADOQuery2->FieldByName("product_num")->SetAsString("4");
  till->ADOQuery2->Post();
  EXPECT_EQ(
      Sales(),
      (Rows{kWithNewSale[0], kWithNewSale[1], kWithNewSale[2], {"S-4", "<null>", "4", "<null>"}}));
}

// The till's edit was committed and its reply lost; then another till changed the row. Made
// again, the edit is refused as another program's change: the row no longer holds what it
// writes, and the other till's value stays.
TEST_F(ExactlyOnceTest, AnotherTillsChangeAfterALostReplyIsStillRefused) {
  Till till(proxy.Location(database_));
  till.WaitForTheProducts();
  EditFirstSale(till);
  LoseTheReplyOf([&] { till->ADOQuery2->Post(); }, kWithFirstEdited);
  admin->Exec("UPDATE \"Sale110\" SET etc = 'other till' WHERE sale_no = 'S-1'");
  const std::string refused = ErrorOf([&] { till->ADOQuery2->Post(); });
  EXPECT_NE(refused.find("Another program changed this row of 'Sale110' since it was read"),
            std::string::npos)
      << refused;
  EXPECT_EQ(Sales(), (Rows{{"S-1", "P-01", "7", "other till"}, {"S-2", "P-02", "1", "<null>"}}));
}

// A new sale that the network swallowed before the server saw it (the network hangs, then the
// connection is cut): the outcome is just as unknown to the till, and the same insert made
// again, through a slow network, saves the sale once.
TEST_F(ExactlyOnceTest, AnInsertTheServerNeverGotIsMadeOnceWhenMadeAgain) {
  auto connection = engine::Connection::Open(ServerConnectionString(proxy.Location(database_)));
  auto sales = connection->Execute("Select * from Sale110");
  const std::vector<engine::Assignment> sale = {{0, engine::Value(std::string("S-3"))},
                                                {2, engine::Value(std::int64_t{5})}};
  ASSERT_EQ(sales->Columns()[0].name, "sale_no");
  ASSERT_EQ(sales->Columns()[2].name, "product_num");
  proxy.SetFault(TcpProxy::Fault::Freeze);
  std::string lost;
  std::thread saving([&] { lost = ErrorOf([&] { sales->Insert(sale); }); });
  proxy.WaitUntilHolding();
  proxy.CutNow();
  saving.join();
  EXPECT_NE(lost.find("the save may not have been made"), std::string::npos) << lost;
  EXPECT_EQ(Sales().size(), 2u) << "the server never got the insert";

  proxy.SetFault(TcpProxy::Fault::Delay, std::chrono::milliseconds(5));
  EXPECT_EQ(sales->InsertAgain(sale).values[0], engine::Value(std::string("S-3")));
  EXPECT_EQ(Sales(), (Rows{{"S-1", "P-01", "2", "<null>"},
                           {"S-2", "P-02", "1", "<null>"},
                           {"S-3", "<null>", "5", "<null>"}}));
  EXPECT_EQ(KeyedSales(), "1");
}

// The till's insert has written its row when the connection is cut, and waits for a lock
// another program holds before it can commit (a trigger of the table takes it): the server
// goes on with it, and commits it only once the same insert made again is already waiting on
// the row key. The two meet there, and the sale is saved once.
// Regression: an insert the server committed only after it was made again was saved twice.
TEST_F(ExactlyOnceTest, AnInsertTheServerFinishesOnlyAfterItWasMadeAgainIsMadeOnce) {
  admin->Exec(
      "CREATE FUNCTION wait_for_the_other_program() RETURNS trigger LANGUAGE plpgsql AS "
      "$$ BEGIN PERFORM pg_advisory_xact_lock(1); RETURN NULL; END $$");
  admin->Exec(
      "CREATE TRIGGER late AFTER INSERT ON \"Sale110\" FOR EACH ROW EXECUTE FUNCTION "
      "wait_for_the_other_program()");
  auto connection = engine::Connection::Open(ServerConnectionString(proxy.Location(database_)));
  auto sales = connection->Execute("Select * from Sale110");
  const std::vector<engine::Assignment> sale = {{0, engine::Value(std::string("S-3"))}};
  ASSERT_EQ(sales->Columns()[0].name, "sale_no");
  PgClient watcher(Location());
  // Runs the insert (made `again`, as the dataset makes it after a failure) on a thread of its
  // own until `waiting` statements of this database wait for a lock (or it ended first), and
  // returns that thread.
  const auto startWaiting = [&](std::string& failure, std::atomic<bool>& done, int waiting,
                                bool again) {
    std::thread thread([&] {
      failure = ErrorOf([&] { again ? sales->InsertAgain(sale) : sales->Insert(sale); });
      done = true;
    });
    while (!done && std::stoi(watcher
                                  .Column("SELECT count(*) FROM pg_stat_activity WHERE "
                                          "datname = current_database() AND "
                                          "wait_event_type = 'Lock'")
                                  .at(0)) < waiting)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
  };
  admin->Exec("SELECT pg_advisory_lock(1)");
  std::string lost;
  std::atomic<bool> lostDone = false;
  std::thread first = startWaiting(lost, lostDone, 1, false);
  proxy.CutNow();
  first.join();
  EXPECT_NE(lost.find("the save may not have been made"), std::string::npos) << lost;

  std::string retried;
  std::atomic<bool> retriedDone = false;
  std::thread again = startWaiting(retried, retriedDone, 2, true);
  admin->Exec("SELECT pg_advisory_unlock(1)");
  again.join();
  EXPECT_EQ(retried, kNoError);
  EXPECT_EQ(admin->Column("SELECT count(*) FROM \"Sale110\" WHERE sale_no = 'S-3'"),
            std::vector<std::string>{"1"});
}

// Tables made before the row key: the till says once at start-up that a retried new row may
// be saved twice, naming salesdb upgrade, and saves as before; a till that may only read is
// told only that. Once upgraded, the notice is gone and a lost reply is settled exactly once.
TEST_F(ExactlyOnceTest, TablesWithoutTheRowKeyAreNamedAtStartUpUntilUpgraded) {
  admin->Exec("DROP TABLE product100, \"Sale110\"");
  admin->Exec(testsupport::SalesTablesSql({.server = true, .rowKey = false}));
  AddSales();
  {
    Till till(Location());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.TakeTexts().at(0),
              "The tables 'Sale110' and 'product100' of the database '" + database_ +
                  "' on server '" + Server().SocketFolder().string() +
                  ":5432' give new rows no key (the column sales_row_key), so a new row whose "
                  "save was cut off by a lost connection may be saved twice when it is saved "
                  "again. Everything else works as before. To add the key, the database's owner "
                  "runs: salesdb upgrade LOCATION");
    TypeNewSale(till);
    till->ADOQuery2->Post();
    EXPECT_EQ(Sales(), kWithNewSale);
  }
  CreateReadOnlyRole("till_glancer");
  {
    Till till(Location("till_glancer"));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.TakeTexts().at(0).find("has been opened read-only"), std::string::npos);
  }

  const std::vector<engine::UpgradedTable> upgraded = engine::UpgradeServerTables(Location());
  ASSERT_EQ(upgraded.size(), 2u);
  EXPECT_TRUE(upgraded[0].changed && upgraded[1].changed);
  admin->Exec("DELETE FROM \"Sale110\" WHERE sale_no = 'S-3'");
  Till till(proxy.Location(database_));
  till.WaitForTheProducts();
  EXPECT_TRUE(boxes.Texts().empty());
  TypeNewSale(till);
  LoseTheReplyOf([&] { till->ADOQuery2->Post(); }, kWithNewSale);
  till->ADOQuery2->Post();
  EXPECT_EQ(Sales(), kWithNewSale);
}

}  // namespace
}  // namespace servertest
