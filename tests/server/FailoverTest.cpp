// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A shop's server fails over to its standby while tills save, against real servers the test
// starts itself: a primary and a streaming standby made from it with pg_basebackup -R, the
// primary with synchronous_standby_names = '*' so that an acknowledged save is on both
// (tests/support/TestStandby). Twenty simulated tills (sales_till_load: the program's data layer
// over the real provider, reconnecting and saving again as a till does) save through one
// location naming both hosts, postgresql://PRIMARY,STANDBY/shop?target_session_attrs=read-write.
// Mid-stream the primary is killed with SIGKILL, the standby promoted with pg_ctl promote, and
// the synchronous_standby_names it inherited from the base backup reset (else every commit there
// would wait for a standby that does not exist). The tills carry on on the new primary: every
// acknowledged save is found there once, none is doubled, and the time from the kill to the
// first save on the new primary is reported. The real main window's new sale, typed when the
// primary dies, keeps its values and is saved once on the promoted standby. A till given the
// standby alone opens read-only and says so; given a location that names a writable host too,
// it saves there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "tests/server/Till.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestStandby.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;
using testsupport::PgClient;
using testsupport::TestServer;
using testsupport::TestStandby;
using Clock = std::chrono::steady_clock;

// A host of a postgresql:// URI that is a socket folder.
std::string UriHost(const std::string& folder) {
  std::string host;
  for (char c : folder) host += c == '/' ? std::string("%2F") : std::string(1, c);
  return host;
}

// The value of `key` in sales_till_load's last line ("LOAD tills=20 saves=... lost=0 ...").
long LoadFigure(const std::string& line, const std::string& key) {
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word.rfind(key + "=", 0) == 0) return std::stol(word.substr(key.size() + 1));
  }
  ADD_FAILURE() << "no " << key << " in: " << line;
  return -1;
}

long Count(PgClient& db, const std::string& sql) {
  return std::stol(db.Column(sql).at(0));
}

class FailoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PgClient shop(primary.Location());
    testsupport::CreateServerSalesTables(shop);
    shop.Exec(
        "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES "
        "('P-01', 'red', 1500), ('P-02', 'blue', 20), ('P-03', 'green', 7)");
  }
  // Both hosts, the primary first, as a till's location names them.
  std::string BothHosts(const std::string& first, const std::string& second) const {
    return "postgresql://" + UriHost(first) + ":5432," + UriHost(second) +
           ":5432/shop?target_session_attrs=read-write&user=postgres&connect_timeout=2";
  }

  TestServer primary;
};

TEST_F(FailoverTest, TillsCarryOnOnThePromotedStandbyAndNoAcknowledgedSaveIsLostOrDoubled) {
  TestStandby standby(primary, true);
  const std::string location =
      BothHosts(primary.SocketFolder().string(), standby.SocketFolder().string());
  testsupport::ChildProcess tills(
      {SALES_TILL_LOAD, "--database", location, "--tills", "20", "--seconds", "20"});
  // Mid-stream: once the tills have saved a while.
  PgClient before(primary.Location());
  for (int i = 0; i < 800 && Count(before, "SELECT count(*) FROM \"Sale110\"") < 2000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const long savedBefore = Count(before, "SELECT count(*) FROM \"Sale110\"");
  ASSERT_GT(savedBefore, 0) << "the tills saved nothing before the primary was killed";

  primary.Kill();
  const auto killed = Clock::now();
  standby.Promote();
  const double promotion = std::chrono::duration<double>(Clock::now() - killed).count();
  PgClient promoted(standby.Location());
  EXPECT_EQ(promoted.Column("SELECT pg_is_in_recovery()"), std::vector<std::string>{"f"});
  // Inherited from the base backup: with no standby of its own, every commit would wait.
  EXPECT_EQ(promoted.Column("SHOW synchronous_standby_names"), std::vector<std::string>{"*"});
  const long onPromotion = Count(promoted, "SELECT count(*) FROM \"Sale110\"");
  promoted.Exec("ALTER SYSTEM RESET synchronous_standby_names");
  promoted.Exec("SELECT pg_reload_conf()");
  while (Count(promoted, "SELECT count(*) FROM \"Sale110\"") == onPromotion && !tills.AtEnd())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double interruption = std::chrono::duration<double>(Clock::now() - killed).count();
  std::printf(
      "failover: %.2f s from the kill to the first save on the new primary (%.2f s to the end "
      "of pg_ctl promote)\n",
      interruption, promotion);
  RecordProperty("interruption_ms", static_cast<int>(interruption * 1000));

  const std::vector<std::string> output = tills.ReadToEnd();
  const int status = tills.Wait();
  ASSERT_FALSE(output.empty());
  const std::string& load = output.back();
  std::printf("%s\n", load.c_str());
  ASSERT_EQ(load.rfind("LOAD tills=20 ", 0), 0u) << load;
  EXPECT_EQ(LoadFigure(load, "lost"), 0) << load;
  EXPECT_EQ(LoadFigure(load, "doubled"), 0) << load;
  EXPECT_EQ(LoadFigure(load, "found"), LoadFigure(load, "acknowledged")) << load;
  EXPECT_GT(LoadFigure(load, "errors"), 0) << "the tills met the failover: " << load;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << load;
  // Read here too: the new primary holds each sale once, and more than it had on promotion.
  EXPECT_EQ(Count(promoted,
                  "SELECT count(*) FROM (SELECT etc FROM \"Sale110\" GROUP BY etc "
                  "HAVING count(*) > 1) AS doubled"),
            0);
  EXPECT_GT(Count(promoted, "SELECT count(*) FROM \"Sale110\""), onPromotion);
}

// The real main window: a new sale being typed when the primary dies keeps its values through
// every refused save, and once the standby is promoted the same save is made there, once.
TEST_F(FailoverTest, ARowTypedWhenThePrimaryDiesIsSavedOnceOnThePromotedStandby) {
  TestStandby standby(primary, true);
  testsupport::BoxRecorder boxes;
  Till till(BothHosts(primary.SocketFolder().string(), standby.SocketFolder().string()));
  EXPECT_TRUE(boxes.Texts().empty());
  till->ADOQuery2->Append();
  till->ADOQuery2->FieldByName("sale_no")->SetAsString("S-1");
  till->ADOQuery2->FieldByName("product_no")->SetAsString("P-02");
  till->ADOQuery2->FieldByName("product_num")->SetAsString("3");

  primary.Kill();
  const std::string lost = ErrorOf([&] { till->ADOQuery2->Post(); });
  EXPECT_NE(lost.find("the save may not have been made"), std::string::npos) << lost;
  // Before the promotion only the standby answers, and it takes no writes.
  const std::string unreachable = ErrorOf([&] { till->ADOQuery2->Post(); });
  EXPECT_NE(unreachable.find("cannot be reached"), std::string::npos) << unreachable;
  EXPECT_EQ(till->ADOQuery2->State(), data::TDataSetState::dsInsert);
  EXPECT_EQ(till.Field("sale_no"), "S-1");
  EXPECT_EQ(till.Field("product_num"), "3");
  EXPECT_EQ(till.Field("color"), "blue");

  standby.Promote();
  PgClient promoted(standby.Location());
  promoted.Exec("ALTER SYSTEM RESET synchronous_standby_names");
  promoted.Exec("SELECT pg_reload_conf()");
  EXPECT_EQ(ErrorOf([&] { till->ADOQuery2->Post(); }), "<no error>");
  EXPECT_EQ(till->ADOQuery2->State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(promoted.Rows("SELECT sale_no, product_no, product_num::text FROM \"Sale110\""),
            (std::vector<std::vector<std::string>>{{"S-1", "P-02", "3"}}));
}

TEST_F(FailoverTest, ATillOnTheStandbyIsReadOnlyAndSavesOnceItsLocationNamesTheWritableHost) {
  TestStandby standby(primary, true);
  testsupport::BoxRecorder boxes;
  {
    Till till(standby.Location());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.TakeTexts().at(0),
              "The database 'shop' on server '" + standby.SocketFolder().string() +
                  ":5432' has been opened read-only because the server accepts only reads. You "
                  "can see its data, but no change can be saved.");
    const std::string refused = ErrorOf([&] { till->ADOQuery2->Append(); });
    EXPECT_EQ(refused,
              "ADOQuery2: Cannot modify a read-only dataset. The table 'Sale110' of the "
              "database 'shop' on server '" +
                  standby.SocketFolder().string() +
                  ":5432' is open read-only because the server accepts only reads");
  }
  // The standby named first, the primary second: the client library passes the standby by.
  Till till(BothHosts(standby.SocketFolder().string(), primary.SocketFolder().string()));
  EXPECT_TRUE(boxes.Texts().empty());
  till->ADOQuery2->Append();
  till->ADOQuery2->FieldByName("sale_no")->SetAsString("S-1");
  till->ADOQuery2->FieldByName("product_no")->SetAsString("P-02");
  EXPECT_EQ(ErrorOf([&] { till->ADOQuery2->Post(); }), "<no error>");
  EXPECT_EQ(till.Field("color"), "blue");
  PgClient onStandby(standby.Location());
  EXPECT_EQ(onStandby.Column("SELECT sale_no FROM \"Sale110\""), std::vector<std::string>{"S-1"})
      << "a synchronous standby has every acknowledged save";
}

}  // namespace
}  // namespace servertest
