// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The real main window started with a server location in place of db2.mdb (sales --database):
// two tills on one server see each other's saves after their next read, a stale save is
// refused with the message and nothing overwritten, and a till whose role may only read gets
// the read-only notice; a till that may not open the second connection of its background
// product read still shows and lists every product.
#include <stdexcept>

#include "platform/ErrorReport.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/Till.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;

class TillWindowTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    admin->Exec(
        "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES "
        "('P-01', 'red', 1500), ('P-02', 'blue', 20)");
    admin->Exec(
        "INSERT INTO \"Sale110\" (sale_no, product_no, product_num) VALUES "
        "('S-1', 'P-01', 2), ('S-2', 'P-02', 1)");
  }
  testsupport::BoxRecorder boxes;
};

TEST_F(TillWindowTest, TwoTillsSeeEachOthersSavesAndAStaleSaveIsRefused) {
  Till till1(Location());
  Till till2(Location());
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(till1.Field("sale_no"), "S-1");
  EXPECT_EQ(till1.Field("color"), "red");
  EXPECT_EQ(till2.Field("suggest_price"), "1500");

  till1->ADOQuery2->Edit();
  till1->ADOQuery2->FieldByName("etc")->SetAsString("from till 1");
  till1->ADOQuery2->Post();

  till2->ADOQuery2->Edit();
  till2->ADOQuery2->FieldByName("house_no")->SetAsString("H-2");
  const std::string refused = ErrorOf([&] { till2->ADOQuery2->Post(); });
  EXPECT_NE(refused.find("Another program changed this row of 'Sale110' since it was read"),
            std::string::npos)
      << refused;
  EXPECT_EQ(till2.Field("house_no"), "H-2") << "the user's value stays in the row";
  EXPECT_EQ(admin->Rows("SELECT etc, house_no FROM \"Sale110\" WHERE sale_no = 'S-1'"),
            (std::vector<std::vector<std::string>>{{"from till 1", "<null>"}}));
  // After the next read the second till shows the first one's save.
  till2->ADOQuery2->Cancel();
  EXPECT_EQ(till2.Field("etc"), "from till 1");

  // A new sale from the second till reaches the first at its next read, in order.
  till2->ADOQuery2->Append();
  till2->ADOQuery2->FieldByName("sale_no")->SetAsString("S-3");
  till2->ADOQuery2->FieldByName("product_no")->SetAsString("P-02");
  till2->ADOQuery2->Post();
  till1->ADOQuery2->Last();
  EXPECT_EQ(till1.Field("sale_no"), "S-3");
  EXPECT_EQ(till1.Field("color"), "blue");
}

TEST_F(TillWindowTest, AServerRestartDuringAnEditKeepsTheValuesAndTheSameSaveWorksAfterwards) {
  Till till(Location());
  till->ADOQuery2->Edit();
  till->ADOQuery2->FieldByName("etc")->SetAsString("typed before the restart");
  admin.reset();
  Server().Restart();
  const std::string lost = ErrorOf([&] { till->ADOQuery2->Post(); });
  EXPECT_NE(lost.find("The connection to the database '" + database_ + "' on server '" +
                      Server().SocketFolder().string() + ":5432' was lost"),
            std::string::npos)
      << lost;
  EXPECT_EQ(till->ADOQuery2->State(), data::TDataSetState::dsEdit);
  EXPECT_EQ(till.Field("etc"), "typed before the restart");
  till->ADOQuery2->Post();
  admin = std::make_unique<PgClient>(Location());
  EXPECT_EQ(admin->Column("SELECT etc FROM \"Sale110\" WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"typed before the restart"});
}

TEST_F(TillWindowTest, ATillThatMayOnlyReadIsToldSo) {
  CreateReadOnlyRole("till_looker");
  Till till(Location("till_looker"));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("has been opened read-only because the role 'till_looker' may "
                                  "only read its tables"),
            std::string::npos)
      << boxes.Texts()[0];
  EXPECT_EQ(till.Field("sale_no"), "S-1");
  EXPECT_FALSE(till->ADOQuery2->CanModify());
}

// The products are read in the background through a second connection, which a role allowed
// one connection only cannot have: the till then makes its copy of the products itself, and
// shows and lists them all the same, with nothing to report.
TEST_F(TillWindowTest, ATillRefusedASecondConnectionStillLooksUpAndListsEveryProduct) {
  PgClient server(TestServer::Shared().Location("postgres"));
  try {
    server.Exec("CREATE ROLE till_single LOGIN CONNECTION LIMIT 1");
  } catch (const std::runtime_error&) {
    // Roles belong to the whole server: an earlier test made it.
  }
  admin->Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON product100, \"Sale110\" TO till_single");
  // Only what this till reports counts: the queue is the process's, and an earlier test's
  // till may have left a report in it.
  platform::TakeQueuedReports();
  Till till(Location("till_single"));
  const platform::TStrings& pickList = till->DBGrid1->Columns()[0]->PickList();
  ASSERT_EQ(pickList.Count(), 2u);
  EXPECT_EQ(pickList[0], "P-01,red,1500");
  EXPECT_EQ(pickList[1], "P-02,blue,20");
  EXPECT_TRUE(till->ADOQuery1->Eof()) << "the product dataset stands at its end";
  EXPECT_EQ(till.Field("color"), "red");
  till->ADOQuery2->Edit();
  till->ADOQuery2->FieldByName("product_no")->SetAsString("P-02");
  EXPECT_EQ(till.Field("color"), "blue");
  EXPECT_EQ(till.Field("suggest_price"), "20");
  till->ADOQuery2->Cancel();
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  const std::vector<std::string> reports = platform::TakeQueuedReports();
  EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(TillWindowTest, AnUnreachableServerIsReportedByName) {
  Till till("host=" + Server().SocketFolder().string() + " port=5432 dbname=nowhere");
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_NE(boxes.Texts()[0].find("The database 'nowhere' on server '" +
                                  Server().SocketFolder().string() + ":5432' cannot be reached"),
            std::string::npos)
      << boxes.Texts()[0];
  EXPECT_FALSE(till->ADOQuery2->Active());
}

}  // namespace
}  // namespace servertest
