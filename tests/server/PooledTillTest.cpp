// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A till through a real PgBouncer in transaction pooling mode (tests/support/TestPooler), which
// lends its one server connection to each client for one transaction at a time: whatever a
// client leaves in that session (here another client's SET extra_float_digits and SET
// lock_timeout) is there for the next. The till relies on nothing left in a session: the real
// main window's new sale, edit and deletion are saved exactly as on a direct connection, a
// fraction is compared exactly as stored, a row another program holds is waited for only up to
// the till's lock timeout, and a save whose reply the network loses between the till and the
// pooler (tests/support/TcpProxy) is settled exactly once when made again.
#include "tests/server/ServerFixture.h"
#include "tests/server/Till.h"
#include "tests/support/TcpProxy.h"
#include "tests/support/TestPooler.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;
using testsupport::TcpProxy;
using testsupport::TestPooler;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kNoError = "<no error>";
// What a fraction column holds: 0.1 + 0.2, whose shortest exact text has 17 digits; read with
// extra_float_digits = 0 it would read as 0.3, and a save comparing the row as read would
// find another value.
constexpr const char* kWeight = "0.30000000000000004";

class PooledTillTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    admin->Exec(
        "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES "
        "('P-01', 'red', 1500), ('P-02', 'blue', 20)");
    admin->Exec(
        "INSERT INTO \"Sale110\" (sale_no, product_no, product_num) VALUES "
        "('S-1', 'P-01', 2), ('S-2', 'P-02', 1)");
    admin->Exec(
        "ALTER TABLE \"Sale110\" ADD COLUMN weight double precision DEFAULT 0.1::float8 + "
        "0.2::float8");
  }

  // One pooler for the whole program, with one server connection for each database.
  static TestPooler& Pooler() {
    static TestPooler pooler(TestServer::Shared(), {"postgres"}, 1);
    return pooler;
  }
  // Another client of the pooler changes settings for the rest of its session, and leaves: the
  // changes stay with the server connection the pooler lends to the till next.
  void LeaveSettingsBehind() {
    PgClient other(Pooler().Location(database_));
    other.Exec("SET extra_float_digits = 0");
    other.Exec("SET lock_timeout = 0");
    EXPECT_EQ(other.Column("SELECT 0.1::float8 + 0.2"), std::vector<std::string>{"0.3"})
        << "the setting holds for the session";
  }
  // Every sale as the server holds it, in order, read by a direct connection.
  Rows Sales() {
    return admin->Rows(
        "SELECT sale_no, product_no, product_num::text, etc, weight::text FROM \"Sale110\" "
        "ORDER BY sales_row_id");
  }

  testsupport::BoxRecorder boxes;
};

TEST_F(PooledTillTest, ATillsNewSaleEditAndDeletionReadAndSaveAsOnADirectConnection) {
  LeaveSettingsBehind();
  Till till(Pooler().Location(database_));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(till.Field("sale_no"), "S-1");
  EXPECT_EQ(till.Field("color"), "red");

  LeaveSettingsBehind();
  till->ADOQuery2->First();
  till->ADOQuery2->Edit();
  till->ADOQuery2->FieldByName("product_num")->SetAsString("7");
  EXPECT_EQ(ErrorOf([&] { till->ADOQuery2->Post(); }), kNoError);

  LeaveSettingsBehind();
  till->ADOQuery2->Append();
  till->ADOQuery2->FieldByName("sale_no")->SetAsString("S-3");
  till->ADOQuery2->FieldByName("product_no")->SetAsString("P-02");
  EXPECT_EQ(ErrorOf([&] { till->ADOQuery2->Post(); }), kNoError);

  LeaveSettingsBehind();
  till->ADOQuery2->First();
  till->ADOQuery2->Next();
  EXPECT_EQ(till.Field("sale_no"), "S-2");
  EXPECT_EQ(ErrorOf([&] { till->ADOQuery2->Delete(); }), kNoError);

  EXPECT_EQ(Sales(), (Rows{{"S-1", "P-01", "7", "<null>", kWeight},
                           {"S-3", "P-02", "<null>", "<null>", kWeight}}));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PooledTillTest, ARowAnotherProgramHoldsIsWaitedForOnlyUpToTheLockTimeout) {
  LeaveSettingsBehind();
  Till till(Pooler().Location(database_));
  PgClient holder(Location());
  holder.Exec("BEGIN");
  holder.Exec("SELECT 1 FROM \"Sale110\" WHERE sale_no = 'S-1' FOR UPDATE");
  LeaveSettingsBehind();
  till->ADOQuery2->First();
  till->ADOQuery2->Edit();
  till->ADOQuery2->FieldByName("product_num")->SetAsString("7");
  const std::string refused = ErrorOf([&] { till->ADOQuery2->Post(); });
  EXPECT_NE(refused.find("a row is locked by another program, which has held it longer than"),
            std::string::npos)
      << refused;
  EXPECT_EQ(till.Field("product_num"), "7") << "the row keeps the user's values";
  holder.Exec("COMMIT");
  EXPECT_EQ(ErrorOf([&] { till->ADOQuery2->Post(); }), kNoError);
  EXPECT_EQ(Sales().at(0), (std::vector<std::string>{"S-1", "P-01", "7", "<null>", kWeight}));
}

struct LostReplyCase {
  const char* name;
  std::function<void(Till&)> begin;  // up to the save
  std::function<void(Till&)> save;   // made, its reply lost, then made again
  Rows sales;                        // what the server holds once made, and made again
};
void PrintTo(const LostReplyCase& c, std::ostream* os) {
  *os << c.name;
}

class PooledLostReplyTest : public PooledTillTest,
                            public testing::WithParamInterface<LostReplyCase> {};

TEST_P(PooledLostReplyTest, ASaveWhoseReplyIsLostIsMadeExactlyOnceWhenMadeAgain) {
  const LostReplyCase& c = GetParam();
  TcpProxy proxy(Pooler().Socket());
  Till till(proxy.Location(database_));
  // A key the first screen did not look up waits for the whole product copy, so the
  // background read's connection (through the proxy too) has nothing more to receive when the
  // next reply is dropped: that reply is the save's.
  till->ADOQuery1->LookupValue("product_no", engine::Value(std::string("no such product")),
                               "product_color");
  c.begin(till);
  proxy.SetFault(TcpProxy::Fault::DropNextReplyAndCut);
  const std::string lost = ErrorOf([&] { c.save(till); });
  EXPECT_NE(lost.find("the save may not have been made"), std::string::npos) << lost;
  EXPECT_EQ(proxy.RepliesDropped(), 1);
  EXPECT_EQ(Sales(), c.sales) << "the server committed the save before its reply was lost";
  EXPECT_EQ(ErrorOf([&] { c.save(till); }), kNoError);
  EXPECT_EQ(Sales(), c.sales);
  EXPECT_EQ(till->ADOQuery2->State(), data::TDataSetState::dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PooledLostReplyTest,
    testing::Values(LostReplyCase{"NewSale",
                                  [](Till& t) {
                                    t->ADOQuery2->Append();
                                    t->ADOQuery2->FieldByName("sale_no")->SetAsString("S-3");
                                    t->ADOQuery2->FieldByName("product_num")->SetAsString("5");
                                  },
                                  [](Till& t) { t->ADOQuery2->Post(); },
                                  Rows{{"S-1", "P-01", "2", "<null>", kWeight},
                                       {"S-2", "P-02", "1", "<null>", kWeight},
                                       {"S-3", "<null>", "5", "<null>", kWeight}}},
                    LostReplyCase{"Edit",
                                  [](Till& t) {
                                    t->ADOQuery2->First();
                                    t->ADOQuery2->Edit();
                                    t->ADOQuery2->FieldByName("etc")->SetAsString("changed");
                                  },
                                  [](Till& t) { t->ADOQuery2->Post(); },
                                  Rows{{"S-1", "P-01", "2", "changed", kWeight},
                                       {"S-2", "P-02", "1", "<null>", kWeight}}},
                    LostReplyCase{"Deletion", [](Till& t) { t->ADOQuery2->First(); },
                                  [](Till& t) { t->ADOQuery2->Delete(); },
                                  Rows{{"S-2", "P-02", "1", "<null>", kWeight}}}),
    [](const testing::TestParamInfo<LostReplyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace servertest
