// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The product dataset: opening and binding, the end-of-data flag, advancing, fields by name.
#include <gtest/gtest.h>

#include "DataFixture.h"

namespace datatest {
namespace {

// A database whose product table is created by `productTable` (the sales table is standard).
std::string DatabaseWith(const TempDir& dir, const std::string& productTable) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  db.Exec(productTable);
  // The sales table is created as well because the form opens both datasets when it loads.
  db.Exec(testsupport::SaleTableSql());
  return path;
}

TEST(ProductDataSetTest, OpensOnTheFirstRowAndWalksToTheEndOnce) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir));
  data::TADOQuery& products = *form.products;
  EXPECT_TRUE(products.Bof());
  EXPECT_FALSE(products.Eof());
  std::vector<std::string> walked;
  // Next on the last row finds no further row, so it sets Eof and stays where it is. Five rows
  // thus take five calls, and the loop body sees each row once.
  while (!products.Eof()) {
    walked.push_back(products.FieldByName("Product_no")->AsString() + "," +
                     products.FieldByName("product_color")->AsString() + "," +
                     products.FieldByName("suggest_price")->AsString());
    products.Next();
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"P-01,red,1500", "P-02,blue,-5", "P-03,,",
                                              "P-04,a colour of forty bytes, well past 30,1",
                                              "O'Brien,green,7"}));
  // Standing on the last row with the flag set; a further advance changes nothing.
  EXPECT_EQ(products.FieldByName("product_no")->AsString(), "O'Brien");
  products.Next();
  EXPECT_TRUE(products.Eof());
  EXPECT_EQ(products.FieldByName("product_no")->AsString(), "O'Brien");
}

// With no rows Eof is set from the start, so a loop that runs until Eof does nothing. Next is
// harmless, and a field reads as an empty text.
TEST(ProductDataSetTest, EmptyTableSetsTheFlagRightAfterOpening) {
  TempDir dir;
  SalesForm form(DatabaseWith(dir, testsupport::ProductTableSql()));
  ASSERT_TRUE(form.products->Active());
  EXPECT_TRUE(form.products->Eof());
  EXPECT_TRUE(form.products->IsEmpty());
  form.products->Next();
  EXPECT_TRUE(form.products->Eof());
  EXPECT_EQ(form.productFields[0]->AsString(), "");
}

TEST(ProductDataSetTest, OneRowTableIsHandledAndOneAdvanceSetsTheFlag) {
  TempDir dir;
  const std::string path = DatabaseWith(dir, testsupport::ProductTableSql());
  Sqlite(path).Exec("INSERT INTO product100 (product_no, suggest_price) VALUES ('ONLY', 3)");
  SalesForm form(path);
  // The only row is both first and last, yet Eof is still clear: the flag tells that a move on has
  // failed, not that the last row was reached. Without this a loop until Eof would skip the row.
  EXPECT_FALSE(form.products->Eof());
  EXPECT_EQ(form.productFields[0]->AsString(), "ONLY");
  form.products->Next();
  EXPECT_TRUE(form.products->Eof());
  EXPECT_EQ(form.productFields[0]->AsString(), "ONLY");
}

TEST(ProductDataSetTest, FieldsAreFoundByNameWithoutRegardToCase) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir));
  EXPECT_EQ(form.products->FieldByName("Product_no"), form.productFields[0]);
  EXPECT_EQ(form.products->FieldByName("SUGGEST_PRICE"), form.productFields[7]);
  // For an unknown name FindField returns null, while FieldByName raises an error that names the
  // dataset and the field as it was asked for.
  EXPECT_EQ(form.products->FindField("colour"), nullptr);
  EXPECT_EQ(ErrorOf([&] { form.products->FieldByName("Product_number"); }),
            "ADOQuery1: Field 'Product_number' not found");
  // Names found before are found again after the fields or their names change.
  form.productFields[0]->SetFieldName("product_number");
  EXPECT_EQ(form.products->FindField("Product_no"), nullptr);
  EXPECT_EQ(form.products->FieldByName("Product_number"), form.productFields[0]);
  // Detaching the field must make its name unknown, and attaching it again must make it known, so
  // a remembered miss may not survive either.
  form.productFields[7]->SetDataSet(nullptr);
  EXPECT_EQ(form.products->FindField("SUGGEST_PRICE"), nullptr);
  form.productFields[7]->SetDataSet(form.products);
  EXPECT_EQ(form.products->FindField("SUGGEST_PRICE"), form.productFields[7]);
}

TEST(ProductDataSetTest, LongValuesAreReadWholeAndIntegersAsDecimalText) {
  TempDir dir;
  const std::string path = StandardDatabase(dir);
  // The two numbers at the end are the limits of a signed 32-bit integer, which must come through
  // unchanged. The null price reads as an empty text.
  Sqlite(path).Exec(
      "DELETE FROM product100;"
      "INSERT INTO product100 (product_no, suggest_price) VALUES ('ABCDEFGHIJKLMNO', NULL),"
      " ('B', -5), ('C', 2147483647), ('D', -2147483648);");
  SalesForm form(path);
  EXPECT_EQ(Column(*form.products, "product_no"),
            (std::vector<std::string>{"ABCDEFGHIJKLMNO", "B", "C", "D"}));
  EXPECT_EQ(Column(*form.products, "suggest_price"),
            (std::vector<std::string>{"", "-5", "2147483647", "-2147483648"}));
}

// A statement that creates the product table and the error that opening it must give, without the
// full stop that the report adds.
struct BindingCase {
  const char* name;
  std::string productTable;
  const char* error;  // "" when the open succeeds
};
// A case shows by its name in test output.
void PrintTo(const BindingCase& c, std::ostream* os) {
  *os << c.name;
}

class ProductBindingTest : public testing::TestWithParam<BindingCase> {};

TEST_P(ProductBindingTest, OpensOrReportsTheBindingError) {
  TempDir dir;
  // The form loads while it is being built, so the recorder has to be there first to catch its
  // messages.
  testsupport::BoxRecorder boxes;
  SalesForm form(DatabaseWith(dir, GetParam().productTable));
  const std::string expected = GetParam().error;
  if (expected.empty()) {
    EXPECT_TRUE(form.products->Active());
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    return;
  }
  EXPECT_FALSE(form.products->Active());
  // A dataset that failed to open reports Eof, so a loop over its rows ends at once.
  EXPECT_TRUE(form.products->Eof());
  ASSERT_FALSE(boxes.Texts().empty());
  // The error report adds a full stop.
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(boxes.Texts()[0], expected + ".");
  EXPECT_EQ(boxes.Texts()[1], expected + ".") << "binding the lookups tries the open again";
  // Called directly, Open raises the bare error, without the full stop that the message box shows.
  EXPECT_EQ(ErrorOf([&] { form.products->Open(); }), expected);
}

// Columns are matched by name, in any order and letter case, and extra ones are ignored. Types are
// compared by kind: SMALLINT serves an integer field and TEXT or NVARCHAR a text field, but REAL
// is refused for the price. The tables hold no rows here, so a mismatch is found from the declared
// type alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ProductBindingTest,
    testing::Values(
        BindingCase{"Standard", testsupport::ProductTableSql(), ""},
        BindingCase{"OtherOrderCaseAndExtraColumns",
                    "CREATE TABLE product100 (ETC TEXT, extra1 REAL, Suggest_Price SMALLINT,"
                    " PRODUCT_NO NVARCHAR(3), product_kind TEXT, product_item TEXT,"
                    " product_color TEXT, product_size TEXT, product_picture TEXT,"
                    " product_unit TEXT, modify_date TEXT, extra2 BLOB)",
                    ""},
        BindingCase{"FloatPrice",
                    "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
                    " product_item VARCHAR(1), product_color VARCHAR(20),"
                    " product_size VARCHAR(10), product_picture VARCHAR(100),"
                    " product_unit VARCHAR(10), suggest_price REAL, modify_date VARCHAR(10),"
                    " etc VARCHAR(100))",
                    "ADOQuery1: Type mismatch for field 'suggest_price', expecting: Integer "
                    "actual: Float"},
        BindingCase{"IntegerNumber",
                    "CREATE TABLE product100 (product_no INTEGER, product_kind VARCHAR(1),"
                    " product_item VARCHAR(1), product_color VARCHAR(20),"
                    " product_size VARCHAR(10), product_picture VARCHAR(100),"
                    " product_unit VARCHAR(10), suggest_price INTEGER, modify_date VARCHAR(10),"
                    " etc VARCHAR(100))",
                    "ADOQuery1: Type mismatch for field 'product_no', expecting: WideString "
                    "actual: Integer"},
        BindingCase{"MissingEtc",
                    "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
                    " product_item VARCHAR(1), product_color VARCHAR(20),"
                    " product_size VARCHAR(10), product_picture VARCHAR(100),"
                    " product_unit VARCHAR(10), suggest_price INTEGER, modify_date VARCHAR(10))",
                    "ADOQuery1: Field 'etc' not found"}),
    [](const testing::TestParamInfo<BindingCase>& info) { return info.param.name; });

TEST(ProductDataSetTest, StartOfDataFlagFollowsMovesBack) {
  TempDir dir;
  SalesForm form(StandardDatabase(dir));
  data::TADOQuery& products = *form.products;
  EXPECT_TRUE(products.Bof());
  products.Prior();  // towards an end whose flag is set: stays
  EXPECT_TRUE(products.Bof());
  EXPECT_EQ(form.productFields[0]->AsString(), "P-01");
  products.Next();
  EXPECT_FALSE(products.Bof());
  EXPECT_EQ(form.productFields[0]->AsString(), "P-02");
  // This move reaches P-01 again but leaves Bof clear; only the next Prior, which finds no row
  // before it, sets the flag. It mirrors how Next and Eof work at the other end.
  products.Prior();
  EXPECT_FALSE(products.Bof()) << "a move back that found a row clears the flag";
  EXPECT_EQ(form.productFields[0]->AsString(), "P-01");
  products.Prior();
  EXPECT_TRUE(products.Bof());
  EXPECT_EQ(form.productFields[0]->AsString(), "P-01");
  // Unlike stepping, a jump sets the flag at once: Last gives Eof without a further Next, and
  // First gives Bof and clears Eof.
  products.Last();
  EXPECT_TRUE(products.Eof());
  EXPECT_EQ(form.productFields[0]->AsString(), "O'Brien");
  products.First();
  EXPECT_TRUE(products.Bof());
  EXPECT_FALSE(products.Eof());
}

}  // namespace
}  // namespace datatest
