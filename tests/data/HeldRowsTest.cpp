// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The held rows: the window of consecutive rows the views show, kept around the current row
// as it moves through a table of 1,000 rows, read a few rows at a time and never whole.
#include <gtest/gtest.h>

#include <memory>

#include "DataFixture.h"
#include "platform/Text.h"

namespace datatest {
namespace {

using Texts = std::vector<std::string>;

std::string ThousandRows(const TempDir& dir) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  testsupport::CreateSalesTables(db, {.checked = true});
  db.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
      " INSERT INTO Sale110 (sale_no, product_no, product_num)"
      " SELECT printf('S-%04d', i), 'P-01', i FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
      " INSERT INTO product100 (product_no, suggest_price) SELECT printf('P-%04d', i), i FROM n;");
  return path;
}

class HeldRowsTest : public testing::Test {
 protected:
  HeldRowsTest() {
    link.SetBufferCount(10);
    link.SetDataSource(form.source);
    form.query->Open();
    link.Take();
  }

  // The sale_no of every row the link shows.
  Texts Window(RecordingLink& view) {
    Texts rows;
    const int active = view.ActiveRecord();
    for (int i = 0; i < view.RecordCount(); ++i) {
      view.SetActiveRecord(i);
      rows.push_back(form.key->AsString());
    }
    view.SetActiveRecord(active);
    return rows;
  }
  Texts Window() { return Window(link); }
  static Texts Range(int first, int last) {
    Texts rows;
    for (int i = first; i <= last; ++i) rows.push_back(platform::Format("S-%04d", i));
    return rows;
  }
  std::string Current() const { return form.key->AsString(); }

  TempDir dir;
  CountingForm form{ThousandRows(dir), "Sale110", "sale_no"};
  data::TADOQuery& sales = *form.query;
  RecordingLink link;
};

TEST_F(HeldRowsTest, OpeningReadsOnlyTheFirstWindow) {
  EXPECT_EQ(form.query->rowsRead, 10u);
  EXPECT_EQ(sales.HeldRowCount(), 10);
  EXPECT_EQ(Window(), Range(1, 10));
  EXPECT_EQ(link.ActiveRecord(), 0);
}

TEST_F(HeldRowsTest, MovesShiftTheWindowAndReportTheDistance) {
  for (int i = 1; i <= 9; ++i) {
    sales.Next();
    EXPECT_EQ(link.ActiveRecord(), i);
  }
  EXPECT_EQ(link.Take(), Texts(9, "scrolled 0"));
  EXPECT_EQ(form.query->rowsRead, 10u) << "moves inside the window read nothing";

  sales.Next();
  EXPECT_EQ(link.Take(), (Texts{"scrolled 1"}));
  EXPECT_EQ(Current(), "S-0011");
  EXPECT_EQ(link.ActiveRecord(), 9);
  EXPECT_EQ(Window(), Range(2, 11));

  EXPECT_EQ(sales.MoveBy(25), 25);
  EXPECT_EQ(link.Take(), (Texts{"scrolled 25"}));
  EXPECT_EQ(Window(), Range(27, 36));

  sales.Prior();
  EXPECT_EQ(link.Take(), (Texts{"scrolled 0"}));
  EXPECT_EQ(sales.MoveBy(-9), -9);
  EXPECT_EQ(link.Take(), (Texts{"scrolled -1"}));
  EXPECT_EQ(Current(), "S-0026");
  EXPECT_EQ(link.ActiveRecord(), 0);
  EXPECT_EQ(Window(), Range(26, 35));

  sales.Last();
  EXPECT_EQ(link.Take(), (Texts{"changed"}));
  EXPECT_TRUE(sales.Eof());
  EXPECT_EQ(Current(), "S-1000");
  EXPECT_EQ(link.ActiveRecord(), 9);
  EXPECT_EQ(Window(), Range(991, 1000));
  EXPECT_EQ(sales.MoveBy(1), 0);
  EXPECT_TRUE(link.Take().empty()) << "a move towards an end whose flag is set does nothing";

  sales.Prior();
  EXPECT_FALSE(sales.Eof());
  EXPECT_EQ(Current(), "S-0999");
  sales.First();
  EXPECT_EQ(link.Take(), (Texts{"scrolled 0", "changed"}));
  EXPECT_TRUE(sales.Bof());
  EXPECT_EQ(Window(), Range(1, 10));
  EXPECT_LT(form.query->rowsRead, 100u) << "the table is never read whole";
}

TEST_F(HeldRowsTest, AMoveFurtherThanTheTableStopsAtTheEndWithTheFlagSet) {
  EXPECT_EQ(sales.MoveBy(5000), 999);
  EXPECT_TRUE(sales.Eof());
  EXPECT_EQ(Current(), "S-1000");
  EXPECT_EQ(Window(), Range(991, 1000));
  EXPECT_EQ(sales.MoveBy(-5000), -999);
  EXPECT_TRUE(sales.Bof());
  EXPECT_EQ(Window(), Range(1, 10));
}

TEST_F(HeldRowsTest, BookmarksAndLocateRefillTheWindowAroundTheRow) {
  sales.MoveBy(499);
  const auto bookmark = sales.Bookmark();
  ASSERT_TRUE(bookmark.has_value());
  sales.Last();
  link.Take();
  const std::size_t readBefore = form.query->rowsRead;
  sales.GotoBookmark(*bookmark);
  EXPECT_EQ(link.Take(), (Texts{"changed"}));
  EXPECT_EQ(Current(), "S-0500");
  EXPECT_EQ(Window()[static_cast<std::size_t>(link.ActiveRecord())], "S-0500");
  EXPECT_EQ(link.RecordCount(), 10);

  EXPECT_TRUE(sales.Locate("SALE_NO", std::string("S-0700"), false));
  EXPECT_EQ(Current(), "S-0700");
  EXPECT_TRUE(sales.Locate("sale_no", std::string("s-09"), true));
  EXPECT_EQ(Current(), "S-0900");
  link.Take();
  EXPECT_FALSE(sales.Locate("sale_no", std::string("S-5000"), false));
  EXPECT_EQ(Current(), "S-0900");
  EXPECT_TRUE(link.Take().empty());
  EXPECT_LT(form.query->rowsRead - readBefore, 40u) << "each refill reads about one window";
}

TEST_F(HeldRowsTest, ChangingTheBufferCountHoldsMoreOrFewerRows) {
  sales.MoveBy(5);
  link.SetBufferCount(20);
  EXPECT_EQ(link.Take(), (Texts{"scrolled 0", "changed"}));
  EXPECT_EQ(Window(), Range(1, 20));
  EXPECT_EQ(Current(), "S-0006");
  link.SetBufferCount(3);
  EXPECT_EQ(sales.HeldRowCount(), 3);
  EXPECT_EQ(Current(), "S-0006");
  const Texts window = Window();
  EXPECT_EQ(window[static_cast<std::size_t>(link.ActiveRecord())], "S-0006");
}

TEST_F(HeldRowsTest, ASmallerViewKeepsTheCurrentRowInItsPart) {
  RecordingLink small;
  small.SetBufferCount(3);
  small.SetDataSource(form.source);
  for (int step = 0; step < 15; ++step) {
    sales.Next();
    ASSERT_GE(small.ActiveRecord(), 0);
    ASSERT_LT(small.ActiveRecord(), 3);
    EXPECT_EQ(small.RecordCount(), 3);
    EXPECT_EQ(Window(small)[static_cast<std::size_t>(small.ActiveRecord())], Current());
  }
  for (int step = 0; step < 15; ++step) {
    sales.Prior();
    ASSERT_GE(small.ActiveRecord(), 0);
    ASSERT_LT(small.ActiveRecord(), 3);
    EXPECT_EQ(Window(small)[static_cast<std::size_t>(small.ActiveRecord())], Current());
  }
}

// A new row takes the table's largest bookmark, yet the user keeps their place: it stays where
// it was typed, and moves pass through it there, until the view is read again from an end.
// Regression: a row inserted in the middle jumped to the table's end once saved.
TEST_F(HeldRowsTest, ARowInsertedInTheMiddleStaysWhereItWasTypedUntilTheViewIsReadAgain) {
  sales.MoveBy(499);
  sales.MoveBy(-4);
  ASSERT_EQ(Current(), "S-0496");
  ASSERT_EQ(link.ActiveRecord(), 5);
  sales.Insert();
  form.key->SetAsString("NEW");
  sales.Post();
  EXPECT_EQ(Current(), "NEW");
  EXPECT_EQ(link.ActiveRecord(), 5);
  Texts window = Range(491, 495);
  window.push_back("NEW");
  for (const std::string& sale : Range(496, 499)) window.push_back(sale);
  EXPECT_EQ(Window(), window);
  sales.Next();
  EXPECT_EQ(Current(), "S-0496") << "the sale that followed it";

  // Walks in either direction meet it once, in its place.
  EXPECT_EQ(sales.MoveBy(1000), 504);
  EXPECT_EQ(Current(), "S-1000");
  EXPECT_EQ(Window(), Range(991, 1000));
  EXPECT_EQ(sales.MoveBy(-505), -505);
  EXPECT_EQ(Current(), "NEW");
  EXPECT_EQ(sales.MoveBy(-1000), -495);
  EXPECT_TRUE(sales.Bof());
  EXPECT_EQ(sales.MoveBy(495), 495);
  EXPECT_EQ(Current(), "NEW");

  // A row typed before it stands before it.
  sales.Insert();
  form.key->SetAsString("NEWER");
  sales.Post();
  sales.Prior();
  EXPECT_EQ(Current(), "S-0495");
  sales.MoveBy(2);
  EXPECT_EQ(Current(), "NEW");
  sales.Delete();
  EXPECT_EQ(Current(), "S-0496");
  sales.Prior();
  EXPECT_EQ(Current(), "NEWER");

  // Read again from the end, the new rows stand in bookmark order.
  sales.Last();
  window = Range(992, 1000);
  window.push_back("NEWER");
  EXPECT_EQ(Window(), window);
}

// Dropping an untouched new row leaves the other rows where they stood: the window is not
// refilled from the table's end, which moved every row on screen down by one.
TEST_F(HeldRowsTest, DroppingAnUntouchedNewRowLeavesTheOtherRowsInPlace) {
  sales.Last();
  sales.Append();
  Texts window = Range(992, 1000);
  window.push_back("");
  ASSERT_EQ(Window(), window);

  sales.Cancel();
  EXPECT_EQ(Window(), Range(992, 1000));
  EXPECT_EQ(Current(), "S-1000");
  EXPECT_EQ(link.ActiveRecord(), 8);

  // A move settles the appended row first: it reaches the row aimed at in the same window.
  sales.Append();
  EXPECT_EQ(sales.MoveBy(-4), -4);
  EXPECT_EQ(Window(), Range(992, 1000));
  EXPECT_EQ(Current(), "S-0996");
  EXPECT_EQ(link.ActiveRecord(), 4);

  // In that shorter window, a row inserted and dropped, or a row edited and undone, moves
  // nothing either.
  sales.Insert();
  EXPECT_EQ(Window().size(), 10u);
  sales.Cancel();
  EXPECT_EQ(Window(), Range(992, 1000));
  EXPECT_EQ(Current(), "S-0996");
  sales.Edit();
  form.key->SetAsString("CHANGED");
  sales.Cancel();
  EXPECT_EQ(Window(), Range(992, 1000));
  EXPECT_EQ(link.ActiveRecord(), 4);

  // Saved, the new row joins the window; the rows above it stay.
  sales.Append();
  form.key->SetAsString("S-1001");
  sales.Post();
  EXPECT_EQ(Window(), Range(992, 1001));
  EXPECT_EQ(link.ActiveRecord(), 9);

  // Up past the top reads the earlier row again, and the window is full once more.
  sales.MoveBy(-10);
  EXPECT_EQ(Window(), Range(991, 1000));
  EXPECT_EQ(Current(), "S-0991");
}

TEST(ProductWalkTest, WalkingAThousandProductsReadsEachRowOnce) {
  TempDir dir;
  CountingForm form(ThousandRows(dir), "product100", "product_no");
  form.query->Open();
  int walked = 0;
  while (!form.query->Eof()) {
    ++walked;
    form.query->Next();
  }
  EXPECT_EQ(walked, 1000);
  EXPECT_EQ(form.key->AsString(), "P-1000");
  EXPECT_EQ(form.query->rowsRead, 1000u);
}

}  // namespace
}  // namespace datatest
