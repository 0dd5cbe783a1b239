// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The product table read beside the first paint: the first rows' lookups are read on their
// own, the whole table (the lookups' copy and the pick list) in the background, as one state
// of the file. What the user sees must not depend on which of them answered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/ErrorReport.h"
#include "platform/MainThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainWindow.h"

namespace apptest {

using testsupport::MainWindow;
namespace {

using testsupport::Sqlite;
using testsupport::TempDir;

// `count` products "P-00001".. with colour "c<n % 7>" and price n, in table order.
void AddProducts(Sqlite& db, int count) {
  db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(count) +
          ") INSERT INTO product100 (product_no, product_color, suggest_price) "
          "SELECT printf('P-%05d', i), 'c' || (i % 7), i FROM n");
}

std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "P-%05d", n);
  return text;
}

// The colour and price of every sales row the window holds, as the grid shows them.
std::vector<std::pair<std::string, std::string>> ShownLookups(TForm1& form) {
  std::vector<std::pair<std::string, std::string>> shown;
  data::TADOQuery& sales = *form.ADOQuery2;
  const int active = sales.ActiveRecord();
  for (int i = 0; i < sales.HeldRowCount(); ++i) {
    sales.SetActiveRecord(i);
    shown.emplace_back(form.ADOQuery2color->AsString(), form.ADOQuery2suggest_price->AsString());
  }
  sales.SetActiveRecord(active);
  return shown;
}

// Work the worker hands to the main thread arrives as a posted event there, as in the program
// (whose application installs such a poster); RunPostedWork runs what has arrived.
class PostedToTheMainThread {
 public:
  PostedToTheMainThread()
      : previous_(platform::SetMainThreadPoster([](std::function<void()> work) {
          QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        })) {}
  ~PostedToTheMainThread() { platform::SetMainThreadPoster(std::move(previous_)); }
  PostedToTheMainThread(const PostedToTheMainThread&) = delete;
  PostedToTheMainThread& operator=(const PostedToTheMainThread&) = delete;

 private:
  platform::MainThreadPoster previous_;
};

void RunPostedWork() {
  QCoreApplication::processEvents();
}

// Waits for the background read through the pick list's first use.
void WaitForTheProducts(TForm1& form) {
  form.DBGrid1->Columns()[0]->PickList().Settle();
}

struct LookupCase {
  const char* name;
  bool indexed;  // an index on product_no: the first rows are read by point reads
};
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class ProductReadLookups : public testing::TestWithParam<LookupCase> {};

TEST_P(ProductReadLookups, AreTheSameBeforeAndAfterTheWholeTableIsRead) {
  TempDir dir;
  constexpr int kProducts = 3000;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    AddProducts(db, kProducts);
    // A number stored twice: the first one in table order is the one looked up.
    testsupport::AddProduct(db, Number(17), "second", "-1");
    if (GetParam().indexed) db.Exec("CREATE INDEX product_no_index ON product100(product_no)");
    const std::vector<std::string> keys = {Number(kProducts), "X-1",       Number(1),
                                           Number(17),        "<null>",    Number(1500),
                                           Number(2999),      Number(700), "p-00005"};
    for (std::size_t i = 0; i < keys.size(); ++i)
      testsupport::AddSale(db, "S-" + std::to_string(i), keys[i], "1");
  }
  MainWindow window(dir.Path());
  const auto before = ShownLookups(*window);
  WaitForTheProducts(*window);
  window->ADOQuery2->First();  // read the rows again: their lookups now search the copy
  const auto after = ShownLookups(*window);
  EXPECT_EQ(before, after);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"c4", "3000"},
      {"", ""},
      {"c1", "1"},
      {"c3", "17"},
      {"", ""},
      {"c2", "1500"},
      {"c3", "2999"},
      {"c0", "700"},
      // Letter case does not count in a lookup; the index only knows the spelling, so this
      // key is found by the copy.
      {"c5", "5"}};
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ProductReadLookups,
                         testing::Values(LookupCase{"WithoutIndex", false},
                                         LookupCase{"WithIndex", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProductRead, ThePickListUsedAtOnceHoldsEveryProductInTableOrder) {
  TempDir dir;
  constexpr int kProducts = 20000;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    AddProducts(db, kProducts);
    testsupport::AddSale(db, "S-1", Number(kProducts), "1");
  }
  MainWindow window(dir.Path());
  const platform::TStrings& pickList = window->DBGrid1->Columns()[0]->PickList();
  ASSERT_EQ(pickList.Count(), static_cast<std::size_t>(kProducts));
  for (int n = 1; n <= kProducts; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    ASSERT_EQ(pickList[i], Number(n) + ",c" + std::to_string(n % 7) + "," + std::to_string(n));
    ASSERT_EQ(pickList.Value(i), Number(n));
  }
  EXPECT_TRUE(window->ADOQuery1->Eof()) << "the product dataset stands at its end";
}

struct JournalCase {
  const char* name;
  const char* journal;
};
void PrintTo(const JournalCase& c, std::ostream* os) {
  *os << c.name;
}

class ProductReadWhileWritten : public testing::TestWithParam<JournalCase> {};

// Another program (the sqlite3 shell) raises the first and the last product's price and adds
// a product while the products are being read: the lookups and the pick list show the table
// as it stood either before that commit or after it, never a mixture, and they agree.
TEST_P(ProductReadWhileWritten, GivesOneStateOfTheTable) {
  TempDir dir;
  constexpr int kProducts = 200000;
  const std::string path = dir.File("db2.mdb");
  {
    Sqlite db(path);
    db.Exec(std::string("PRAGMA journal_mode = ") + GetParam().journal);
    testsupport::CreateSalesTables(db);
    AddProducts(db, kProducts);
    testsupport::AddSale(db, "S-1", Number(kProducts), "1");
  }
  const PostedToTheMainThread posted;
  MainWindow window(dir.Path());
  testsupport::ChildProcess other(
      {"/usr/bin/sqlite3", "-cmd", ".timeout 10000", path,
       "BEGIN; UPDATE product100 SET suggest_price = suggest_price + 1000000 "
       "WHERE product_no IN ('" +
           Number(1) + "', '" + Number(kProducts) +
           "');"
           "INSERT INTO product100 (product_no, product_color, suggest_price) "
           "VALUES ('N-1', 'new', 1); COMMIT;"});
  const platform::TStrings& pickList = window->DBGrid1->Columns()[0]->PickList();
  const std::size_t count = pickList.Count();
  EXPECT_EQ(other.Wait(), 0);
  RunPostedWork();  // the first screen's lookups are checked against the copy
  ASSERT_TRUE(count == kProducts || count == kProducts + 1) << count;
  const bool raised = count == kProducts + 1;
  const auto price = [&](int n) {
    return std::to_string(n + (raised && (n == 1 || n == kProducts) ? 1000000 : 0));
  };
  for (int n = 1; n <= kProducts; n += 997)
    EXPECT_EQ(pickList[static_cast<std::size_t>(n - 1)],
              Number(n) + ",c" + std::to_string(n % 7) + "," + price(n));
  EXPECT_EQ(pickList[kProducts - 1],
            Number(kProducts) + ",c" + std::to_string(kProducts % 7) + "," + price(kProducts));
  if (raised) {
    EXPECT_EQ(pickList[kProducts], "N-1,new,1");
  }
  EXPECT_EQ(window->ADOQuery2suggest_price->AsString(), price(kProducts))
      << "the grid shows what the copy holds";
  window->ADOQuery2->Edit();
  window->ADOQuery2product_no->SetAsString("N-1");
  EXPECT_EQ(window->ADOQuery2color->AsString(), raised ? "new" : "");
  window->ADOQuery2->Cancel();
  std::printf("[ figures ] %s: the copy held the table as it stood %s the other program's commit\n",
              GetParam().name, raised ? "after" : "before");
}

INSTANTIATE_TEST_SUITE_P(Table, ProductReadWhileWritten,
                         testing::Values(JournalCase{"RollbackJournal", "DELETE"},
                                         JournalCase{"WriteAheadLog", "WAL"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged price on a row the first screen looks up is read twice (by the first screen's
// lookup and by the background read) and reported once; one no lookup reads is reported by
// the background read.
TEST(ProductRead, ADamagedProductRowIsReportedOnce) {
  TempDir dir;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    AddProducts(db, 500);
    db.Exec(
        "UPDATE product100 SET suggest_price = 'abc' WHERE product_no IN ('P-00010', "
        "'P-00400')");
    testsupport::AddSale(db, "S-1", Number(10), "1");
  }
  testsupport::BoxRecorder boxes;
  platform::TakeQueuedReports();
  MainWindow window(dir.Path());
  EXPECT_TRUE(boxes.Shown().empty()) << "nothing interrupts the start-up";
  WaitForTheProducts(*window);
  window->ADOQuery2->First();
  EXPECT_EQ(window->ADOQuery2suggest_price->AsString(), "");
  EXPECT_EQ(window->DBGrid1->Columns()[0]->PickList()[9], "P-00010,c3,");
  const std::vector<std::string> reports = platform::TakeQueuedReports();
  const auto about = [&](const char* row) {
    return std::count_if(reports.begin(), reports.end(), [&](const std::string& report) {
      return report.find(std::string("row ") + row + ":") != std::string::npos;
    });
  };
  EXPECT_EQ(about("10"), 1);
  EXPECT_EQ(about("400"), 1);
  EXPECT_EQ(reports.size(), 2u);
}

// One leaf page of the product table is overwritten with garbage: the background read fails
// and is reported once; the lookups then read each key on their own (through the index, or a
// scan that steps over the page), so only the products on that page show blank, on every
// screen, and nothing is reported again.
class ProductReadDamaged : public testing::TestWithParam<LookupCase> {};

TEST_P(ProductReadDamaged, OnlyTheProductsOnTheDamagedPageAreBlank) {
  TempDir dir;
  constexpr int kProducts = 6000;
  constexpr int kSales = 120;
  const std::string path = dir.File("db2.mdb");
  int page = 0;
  int pageSize = 0;
  {
    Sqlite db(path);
    testsupport::CreateSalesTables(db);
    AddProducts(db, kProducts);
    if (GetParam().indexed) db.Exec("CREATE INDEX product_no_index ON product100(product_no)");
    // Sales of every 50th product, from the table's start to its end.
    for (int i = 0; i < kSales; ++i)
      testsupport::AddSale(db, "S-" + std::to_string(i), Number(1 + i * 50), "1");
    // A leaf page in the middle of the table.
    const std::vector<std::string> leaves = db.Column(
        "SELECT pageno FROM dbstat WHERE name = 'product100' AND pagetype = 'leaf' "
        "ORDER BY path");
    ASSERT_GT(leaves.size(), 10u);
    page = std::stoi(leaves[leaves.size() / 2]);
    pageSize = std::stoi(db.Column("PRAGMA page_size").front());
  }
  {
    std::string bytes = testsupport::ReadFile(path);
    const auto at = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(pageSize);
    for (std::size_t i = 0; i < static_cast<std::size_t>(pageSize); ++i)
      bytes[at + i] = static_cast<char>(0xA5 ^ (i * 7));
    testsupport::WriteFile(path, bytes);
  }
  // Which products another program can still read, one by one: the rest lie on the page.
  std::vector<std::string> expected;
  int damaged = 0;
  {
    Sqlite db(path);
    for (int i = 0; i < kSales; ++i) {
      const int n = 1 + i * 50;
      try {
        db.Column("SELECT suggest_price FROM product100 WHERE rowid = " + std::to_string(n));
        expected.push_back(std::to_string(n));
      } catch (const std::exception&) {
        expected.push_back("");
        ++damaged;
      }
    }
  }
  ASSERT_GT(damaged, 0) << "the page holds sold products";
  ASSERT_LT(damaged, kSales / 2);

  const PostedToTheMainThread posted;
  testsupport::BoxRecorder boxes;
  platform::TakeQueuedReports();
  MainWindow window(dir.Path());
  WaitForTheProducts(*window);
  RunPostedWork();
  std::vector<std::string> shown;
  data::TADOQuery& sales = *window->ADOQuery2;
  for (int pass = 0; pass < 2; ++pass) {
    shown.clear();
    for (sales.First(); !sales.Eof(); sales.Next())
      shown.push_back(window->ADOQuery2suggest_price->AsString());
    EXPECT_EQ(shown, expected) << "pass " << pass;
    sales.Last();
    EXPECT_EQ(window->ADOQuery2suggest_price->AsString(), expected.back());
  }
  const std::vector<std::string> reports = platform::TakeQueuedReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports.front().find("is damaged"), std::string::npos) << reports.front();
}

INSTANTIATE_TEST_SUITE_P(Table, ProductReadDamaged,
                         testing::Values(LookupCase{"WithoutIndex", false},
                                         LookupCase{"WithIndex", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the window while the worker still reads a large table: the read is stopped, its
// connection closed, nothing leaks (the sanitizer build checks), and the file is free.
TEST(ProductRead, ClosingTheWindowWhileTheProductsAreReadIsClean) {
  TempDir dir;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    AddProducts(db, 200000);
    testsupport::AddSale(db, "S-1", Number(5), "1");
  }
  for (int run = 0; run < 3; ++run) {
    MainWindow window(dir.Path());
    EXPECT_EQ(window->ADOQuery2color->AsString(), "c5");
    window.Destroy();
  }
  Sqlite db(dir.File("db2.mdb"));
  db.Exec("UPDATE product100 SET product_color = 'free' WHERE product_no = 'P-00005'");
  EXPECT_EQ(db.Column("SELECT product_color FROM product100 WHERE product_no = 'P-00005'"),
            std::vector<std::string>{"free"});
}

}  // namespace
}  // namespace apptest
