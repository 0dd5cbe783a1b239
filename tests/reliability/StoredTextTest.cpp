// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Hostile and unusual values stored through the sales dataset and read back from the file
// byte for byte: quotes, '#', '%', SQL, NUL characters, non-ASCII letters and long texts. A
// wide string field keeps at most its Size in UTF-16 characters (a character outside the BMP
// counts two and is never split); the integer field takes exactly the 32-bit integers. Keys
// like these still find their product through the lookups.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/Exceptions.h"
#include "tests/reliability/SalesData.h"
#include "tests/reliability/SalesFile.h"

namespace reliability {
namespace {

using namespace std::string_literals;

struct StoredText {
  const char* name;
  const char* field;  // a data field of the sales dataset
  std::string input;
  std::string stored;  // the column's bytes in the file afterwards
  std::string shown;   // the field's text when the row is read again
};
// A case shows by its name in test output.
void PrintTo(const StoredText& c, std::ostream* os) {
  *os << c.name;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class StoredTextTest : public testing::TestWithParam<StoredText> {};

TEST_P(StoredTextTest, IsStoredAndReadBackExactly) {
  const StoredText& c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 2, "delete");
  {
    SalesData data(path);
    data.sales->Append();
    data.saleNo->SetAsString("T-1");
    data.sales->FieldByName(c.field)->SetAsString(c.input);
    data.sales->Post();
  }
  const SaleTable file = ReadSales(path);
  ASSERT_TRUE(file.count("T-1") || std::string(c.field) == "sale_no");
  const std::string column = c.field;
  const std::map<std::string, std::size_t> columns = {
      {"sale_no", 0}, {"product_no", 1}, {"product_num", 2}, {"house_no", 3}, {"etc", 4}};
  const std::size_t index = columns.at(column);
  const SaleRow& row = column == "sale_no" ? file.at(c.stored) : file.at("T-1");
  EXPECT_EQ(row[index], c.stored);
  EXPECT_EQ(file.size(), 3u) << "nothing else was written or removed";

  SalesData again(path);
  again.sales->Last();
  EXPECT_EQ(again.sales->FieldByName(c.field)->AsString(), c.shown);
}

const std::string kLong = Repeat("0123456789", 15);
const std::string kAccented = Repeat("é", 120);                   // two bytes each
const std::string kKanji = "日本語の商品番号です長い名前の商品";  // 17 characters
const std::string kSmile = "\xF0\x9F\x98\x80";  // outside the BMP: two UTF-16 units

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredTextTest,
    testing::Values(
        StoredText{"Apostrophe", "product_no", "O'Brien", "O'Brien", "O'Brien"},
        StoredText{"Hash", "product_no", "#12#", "#12#", "#12#"},
        StoredText{"PercentAndUnderscore", "etc", "50%_off*?[a]", "50%_off*?[a]", "50%_off*?[a]"},
        StoredText{"DoubleQuotes", "house_no", "\"H\"\"1\"", "\"H\"\"1\"", "\"H\"\"1\""},
        StoredText{"Sql", "etc", "x'); DROP TABLE Sale110; --", "x'); DROP TABLE Sale110; --",
                   "x'); DROP TABLE Sale110; --"},
        StoredText{"SqlInTheKeyCutToItsSize", "sale_no", "'; DELETE FROM Sale110", "'; DELETE FROM",
                   "'; DELETE FROM"},
        StoredText{"EmbeddedNul", "etc", "before\0after"s, "before\0after"s, "before"},
        StoredText{"Empty", "etc", "", "", ""},
        StoredText{"LongAsciiCutToSize", "etc", kLong, kLong.substr(0, 100), kLong.substr(0, 100)},
        StoredText{"LongAccentedCutByCharacters", "etc", kAccented, Repeat("é", 100),
                   Repeat("é", 100)},
        StoredText{"KanjiCutToFifteen", "product_no", kKanji, "日本語の商品番号です長い名前の",
                   "日本語の商品番号です長い名前の"},
        StoredText{"PairNeverSplit", "product_no", "ABCDEFGHIJKLMN" + kSmile, "ABCDEFGHIJKLMN",
                   "ABCDEFGHIJKLMN"},
        StoredText{"PairThatFits", "house_no", "ABCDEFGH" + kSmile, "ABCDEFGH" + kSmile,
                   "ABCDEFGH" + kSmile},
        StoredText{"IntegerWithBlanks", "product_num", "   42", "42", "42"},
        StoredText{"IntegerHexadecimal", "product_num", "$7FFFFFFF", "2147483647", "2147483647"},
        StoredText{"IntegerHexadecimalNegative", "product_num", "0x80000000", "-2147483648",
                   "-2147483648"},
        StoredText{"IntegerEmptyIsNull", "product_num", "", "<null>", ""}),
    [](const testing::TestParamInfo<StoredText>& info) { return info.param.name; });

TEST(IntegerTextTest, TextThatIsNoThirtyTwoBitIntegerIsRefusedAndChangesNothing) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 1, "delete");
  SalesData data(path);
  data.sales->Edit();
  for (const std::string& text : std::vector<std::string>{
           "2147483648", "-2147483649", "$100000000", "12 ", "1e3", "+-1", "0x", "１２", "12\0"s}) {
    try {
      data.productNum->SetAsString(text);
      ADD_FAILURE() << "'" << text << "' was taken";
    } catch (const platform::EConvertError& error) {
      // The message shows the text up to a NUL in it.
      EXPECT_EQ(error.Message(), "'" + std::string(text.c_str()) +
                                     "' is not a valid integer value for field 'product_num'");
    }
    EXPECT_EQ(data.productNum->AsString(), "1");
  }
  data.sales->Post();
  EXPECT_EQ(ReadSales(path).at("S-1")[2], "1");
}

// Keys that hold the criterion's own delimiters and wildcards find their product, and only it.
TEST(HostileKeyTest, LookupsFindTheProductWhateverItsNumberHolds) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 0, "delete");
  const std::vector<std::string> keys = {"O'Brien", "#7", "a'#b",    "a'b#",  "50%",
                                         "5_0",     "x*", "it's)#)", "(p=1)", "Null",
                                         "'",       "#",  "''",      "日本",  "P-0%"};
  {
    testsupport::Sqlite db(path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      testsupport::AddProduct(db, keys[i], "colour " + std::to_string(i), std::to_string(i));
      testsupport::AddSale(db, "K-" + std::to_string(i), keys[i], "1");
    }
  }
  SalesData data(path);
  data.sales->First();
  for (std::size_t i = 0; i < keys.size(); ++i, data.sales->Next()) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(data.productNo->AsString(), keys[i]);
    EXPECT_EQ(data.color->AsString(), "colour " + std::to_string(i));
    EXPECT_EQ(data.price->AsString(), std::to_string(i));
  }
}

}  // namespace
}  // namespace reliability
