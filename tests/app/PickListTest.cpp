// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// FormCreate: the product-number column's pick list, one "number,colour,price" entry per
// product in the order the product dataset delivers them.
#include <gtest/gtest.h>

#include "platform/ErrorReport.h"
#include "tests/support/MainWindow.h"

namespace apptest {

using testsupport::MainWindow;
namespace {

using testsupport::Sqlite;
using testsupport::TempDir;

struct Product {
  std::string number, color, price;  // "<null>" for null
};

// Writes the products to a fresh database, opens the window on it and returns the entries by
// value, since the window and its folder are gone once the function returns.
std::vector<std::string> PickListFor(const std::vector<Product>& products) {
  // Declared before the window and so destroyed after it: the folder outlasts the connection to
  // the file in it.
  TempDir dir;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    for (const auto& p : products) testsupport::AddProduct(db, p.number, p.color, p.price);
  }
  MainWindow window(dir.Path());
  return window->DBGrid1->Columns()[0]->PickList().Items();
}

TEST(PickList, JoinsNumberColourAndPriceWithCommasInTheTablesOrder) {
  // The numbers are deliberately out of order, so a sorted list would fail. A null and an empty
  // text both leave their place blank but keep the commas ("P-8,,"), a comma inside a colour is
  // not quoted, and the product stored twice is listed twice.
  const std::vector<Product> products = {
      {"P-7", "blue", "350"},   {"P-8", "<null>", "<null>"}, {"A-1", "<null>", "100"},
      {"B-2", "red", "<null>"}, {"C-3", "red, dark", "5"},   {"D-4", "green", "-5"},
      {"E-5", "grün", "1000"},  {"E-5", "grün", "1000"},     {"AAA", "", "0"},
  };
  const std::vector<std::string> expected = {"P-7,blue,350",  "P-8,,",           "A-1,,100",
                                             "B-2,red,",      "C-3,red, dark,5", "D-4,green,-5",
                                             "E-5,grün,1000", "E-5,grün,1000",   "AAA,,0"};
  EXPECT_EQ(PickListFor(products), expected);
}

TEST(PickList, EachEntryKeepsItsProductsNumber) {
  TempDir dir;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    // The entry reads "A,1,red, dark,5", and cutting it at its first comma would give "A". The
    // right number, "A,1", can only come from a value kept beside the text.
    testsupport::AddProduct(db, "A,1", "red, dark", "5");
    testsupport::AddProduct(db, "P-8", "<null>", "<null>");
    testsupport::AddProduct(db, "P-123456789012345", "red", "1");
  }
  MainWindow window(dir.Path());
  const platform::TStrings& pickList = window->DBGrid1->Columns()[0]->PickList();
  ASSERT_EQ(pickList.Count(), 3u);
  EXPECT_EQ(pickList[0], "A,1,red, dark,5");
  EXPECT_EQ(pickList.Value(0), "A,1");
  EXPECT_EQ(pickList.Value(1), "P-8");
  EXPECT_EQ(pickList.Value(2), "P-123456789012345");
}

TEST(PickList, AnEmptyProductTableGivesAnEmptyList) {
  EXPECT_TRUE(PickListFor({}).empty());
}

// SQLite does not enforce a declared text length, so this number of 17 characters can be stored
// whatever length its column states.
TEST(PickList, AProductNumberLongerThanItsFieldIsTakenWhole) {
  EXPECT_EQ(PickListFor({{"P-123456789012345", "red", "1"}}),
            std::vector<std::string>{"P-123456789012345,red,1"});
}

TEST(PickList, LeavesTheProductDataSetAtItsEndAndLookupsStillFindEveryProduct) {
  TempDir dir;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    testsupport::AddProduct(db, "P-01", "red", "1500");
    testsupport::AddProduct(db, "P-02", "blue", "-5");
    // The sales name the products in the opposite order to the table, so a lookup that merely took
    // the row at the same position would show the wrong colour.
    testsupport::AddSale(db, "S-1", "P-02", "1");
    testsupport::AddSale(db, "S-2", "P-01", "1");
  }
  MainWindow window(dir.Path());
  EXPECT_TRUE(window->ADOQuery1->Eof());
  EXPECT_EQ(window->ADOQuery2color->AsString(), "blue");
  EXPECT_EQ(window->ADOQuery2suggest_price->AsString(), "-5");
  window->ADOQuery2->Next();
  EXPECT_EQ(window->ADOQuery2color->AsString(), "red");
  EXPECT_TRUE(window->ADOQuery1->Eof()) << "a lookup leaves the product dataset where it was";
}

// One price that does not fit its field costs only itself: the list holds every product, that
// one with a blank price, and the value is reported once, after the start-up.
TEST(PickList, APriceThatDoesNotFitItsFieldListsTheProductWithABlankPrice) {
  TempDir dir;
  {
    Sqlite db(dir.File("db2.mdb"));
    testsupport::CreateSalesTables(db);
    testsupport::AddProduct(db, "P-01", "red", "1");
    testsupport::AddProduct(db, "P-02", "blue", "2");
    testsupport::AddProduct(db, "P-03", "green", "abc");  // text in the INTEGER column
    testsupport::AddProduct(db, "P-04", "grey", "4");
    testsupport::AddSale(db, "S-1", "P-04", "1");
  }
  // Must exist before the window is built, or a box shown during the start-up would go unrecorded.
  testsupport::BoxRecorder boxes;
  // Empties the queue of reports left by earlier tests, which would otherwise be shown below with
  // this one.
  platform::TakeQueuedReports();
  MainWindow window(dir.Path());
  EXPECT_TRUE(boxes.Shown().empty()) << "nothing interrupts the start-up";
  EXPECT_EQ(window->DBGrid1->Columns()[0]->PickList().Items(),
            (std::vector<std::string>{"P-01,red,1", "P-02,blue,2", "P-03,green,", "P-04,grey,4"}));
  EXPECT_EQ(window->ADOQuery2suggest_price->AsString(), "4") << "other lookups are unaffected";
  platform::ShowQueuedReports();
  // The exact list proves that there is one report and no more. Row 3 is the product's place in
  // the table, counted from 1.
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{"Table 'product100', row 3: column 'suggest_price' holds "
                                      "'abc', which is not a whole number; it is shown as "
                                      "blank."}));
}

TEST(PickList, AProductTableMissingAColumnLeavesTheListEmpty) {
  TempDir dir;
  {
    // The tables are written out by hand to give product100 only its number and price columns.
    Sqlite db(dir.File("db2.mdb"));
    db.Exec(
        "CREATE TABLE product100 (product_no VARCHAR(12), suggest_price INTEGER);"
        "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15),"
        " product_num INTEGER, house_no VARCHAR(10), etc VARCHAR(100));");
  }
  testsupport::BoxRecorder boxes;
  MainWindow window(dir.Path());
  // Stops the test if no box was shown, because the next line reads the first one. Only that first
  // text is checked, so further boxes may follow it.
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(boxes.Texts()[0], "ADOQuery1: Field 'product_kind' not found.");
  EXPECT_TRUE(window->DBGrid1->Columns()[0]->PickList().IsEmpty());
}

}  // namespace
}  // namespace apptest
