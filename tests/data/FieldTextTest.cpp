// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Field kinds: reading values as text and setting them from text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "DataFixture.h"
#include "platform/Exceptions.h"

namespace datatest {
namespace {

// One text with the number it must give, or no value where parsing must fail.
struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;  // nothing: the text is refused
};
// A case shows by its text in test output.
void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class IntegerTextTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTextTest, ParsesLikeTheIntegerField) {
  // A starting value that no case expects. A parser that reports success without storing a result
  // would leave 12345 and fail the comparison.
  std::int32_t value = 12345;
  const bool parsed = data::ParseIntegerText(GetParam().text, value);
  // Stops the test on a mismatch, so the expected value below is read only when there is one.
  ASSERT_EQ(parsed, GetParam().value.has_value()) << '"' << GetParam().text << '"';
  if (parsed) {
    EXPECT_EQ(value, *GetParam().value) << '"' << GetParam().text << '"';
  }
}

// Leading spaces are skipped, but a tab or a trailing space is refused. Hexadecimal digits follow
// $, x or 0x in either case, take no sign and fill the 32 bits directly, so $FFFFFFFF gives -1
// while $100000000 no longer fits. Decimal text is held to the signed range: 2147483647 passes and
// 2147483648 fails.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerTextTest,
    testing::Values(IntegerCase{"42", 42}, IntegerCase{"  42", 42}, IntegerCase{"42 ", {}},
                    IntegerCase{"\t42", {}}, IntegerCase{"+", {}}, IntegerCase{"-", {}},
                    IntegerCase{"+7", 7}, IntegerCase{"-5", -5}, IntegerCase{"-0", 0},
                    IntegerCase{"007", 7}, IntegerCase{"$1F", 31}, IntegerCase{"$1f", 31},
                    IntegerCase{"x1f", 31}, IntegerCase{"X1F", 31}, IntegerCase{"0x1F", 31},
                    IntegerCase{"0X80000000", INT32_MIN}, IntegerCase{"$FFFFFFFF", -1},
                    IntegerCase{"$100000000", {}}, IntegerCase{"$", {}}, IntegerCase{"0x", {}},
                    IntegerCase{"-$1F", {}}, IntegerCase{"+$1F", {}}, IntegerCase{"$1G", {}},
                    IntegerCase{"2147483647", INT32_MAX}, IntegerCase{"2147483648", {}},
                    IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"-2147483649", {}},
                    IntegerCase{"99999999999999999999", {}}, IntegerCase{"4 2", {}},
                    IntegerCase{"1.5", {}}, IntegerCase{"- 5", {}}, IntegerCase{"", {}},
                    IntegerCase{"   ", {}}));

// Setting the sales dataset's fields while a row is being edited.
class FieldTextTest : public testing::Test {
 protected:
  // Declared before the form, whose initialiser creates the database in this directory.
  TempDir dir;
  SalesForm form{StandardDatabase(dir)};
};

TEST_F(FieldTextTest, IntegerFieldStoresParsedValuesAndNullForEmptyText) {
  form.sales->Edit();
  form.productNum->SetAsString("  42");
  EXPECT_EQ(form.productNum->AsString(), "42");
  form.productNum->SetAsString("$1F");
  // The field keeps a number and not the typed text, so $1F reads back in decimal.
  EXPECT_EQ(form.productNum->AsString(), "31");
  form.productNum->SetAsString("-0");
  EXPECT_EQ(form.productNum->AsString(), "0");
  // The parser alone refuses an empty text. The field takes it as a request for null.
  form.productNum->SetAsString("");
  EXPECT_TRUE(form.productNum->IsNull());
  EXPECT_EQ(form.productNum->AsString(), "");
}

TEST_F(FieldTextTest, BadIntegerTextFailsWithoutPrefixAndKeepsTheValue) {
  form.sales->Edit();
  form.productNum->SetAsString("9");
  // One text for each kind of refusal: a trailing space, a sign without digits, a number one past
  // the range, and a signed hexadecimal. The earlier 9 must survive them all.
  for (const char* text : {"42 ", "+", "2147483648", "-$1F"}) {
    try {
      form.productNum->SetAsString(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const platform::EConvertError& error) {
      // The message names the field and has no dataset name in front, unlike the state errors.
      EXPECT_EQ(error.Message(),
                std::string("'") + text + "' is not a valid integer value for field 'product_num'");
    }
    EXPECT_EQ(form.productNum->AsString(), "9");
  }
}

TEST_F(FieldTextTest, WideStringIsCutToSizeCharacters) {
  form.sales->Edit();
  form.houseNo->SetAsString("ABCDEFGHIJKL");  // 12 characters, Size 10
  EXPECT_EQ(form.houseNo->AsString(), "ABCDEFGHIJ");
  // The ten characters that remain take 20 bytes in UTF-8, so a cut by bytes would keep only five
  // of them.
  form.houseNo->SetAsString("ÄÖÜäöüßéèêXY");  // counted in characters, not bytes
  EXPECT_EQ(form.houseNo->AsString(), "ÄÖÜäöüßéèê");
  // The size counts UTF-16 units. Nine digits and a pair make 11, and cutting at 10 would leave
  // half the pair, so the whole character goes and nine digits remain.
  form.houseNo->SetAsString("123456789😀");  // a surrogate pair is never split
  EXPECT_EQ(form.houseNo->AsString(), "123456789");
  // In a text field an empty string is a value of its own, while in the integer field it means
  // null.
  form.houseNo->SetAsString("");
  EXPECT_FALSE(form.houseNo->IsNull());
  EXPECT_EQ(form.houseNo->AsString(), "");
}

TEST_F(FieldTextTest, EightBitStringIsCutToSizeBytesAtTheFirstNul) {
  form.sales->Edit();
  form.color->SetAsString(std::string(40, 'c'));
  EXPECT_EQ(form.color->AsString(), std::string(30, 'c'));
  // The length is passed explicitly, because a string built from the literal alone would already
  // end at the NUL and the field would have nothing to cut.
  form.color->SetAsString(std::string("ab\0cd", 5));
  EXPECT_EQ(form.color->AsString(), "ab");
  // The last character takes two bytes, which makes 31 in all. A cut at 30 would split it, so it
  // is dropped whole and 29 bytes remain.
  form.color->SetAsString(std::string(29, 'x') + "é");  // no half character
  EXPECT_EQ(form.color->AsString(), std::string(29, 'x'));
}

TEST_F(FieldTextTest, SettingWhileBrowsingFailsWithTheDataSetPrefix) {
  EXPECT_EQ(ErrorOf([&] { form.productNo->SetAsString("P-02"); }),
            "ADOQuery2: Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { form.color->SetAsString("red"); }),
            "ADOQuery2: Dataset not in edit or insert mode");
  // The refused assignment left the value of the current row alone.
  EXPECT_EQ(form.productNo->AsString(), "P-01");
}

TEST_F(FieldTextTest, ReadOnlyFieldCannotBeModified) {
  form.houseNo->SetReadOnly(true);
  // Edit mode is entered first, so that the error comes from the read-only field and not from the
  // dataset's state.
  form.sales->Edit();
  EXPECT_EQ(ErrorOf([&] { form.houseNo->SetAsString("x"); }),
            "Field 'house_no' cannot be modified");
  EXPECT_FALSE(form.houseNo->CanModify());
}

TEST_F(FieldTextTest, KindsReportWidthAlignmentAndInputCharacters) {
  EXPECT_EQ(form.productNo->DisplayWidth(), 15);
  EXPECT_EQ(form.productNum->DisplayWidth(), 10);
  EXPECT_EQ(form.color->DisplayWidth(), 30);
  EXPECT_EQ(form.productFields[3]->Size(), 20);  // product_color keeps the default size
  EXPECT_EQ(form.productNum->Alignment(), data::TAlignment::taRightJustify);
  EXPECT_EQ(form.productNo->Alignment(), data::TAlignment::taLeftJustify);
  for (char32_t c : {U'+', U'-', U'0', U'9'}) EXPECT_TRUE(form.productNum->IsValidChar(c));
  // The filter for typed characters is narrower than the parser: $ and a space are refused here,
  // although SetAsString accepts "$1F" and "  42".
  for (char32_t c : {U'a', U' ', U'$', U'.'}) EXPECT_FALSE(form.productNum->IsValidChar(c));
  EXPECT_TRUE(form.productNo->IsValidChar(U'$'));
  EXPECT_TRUE(form.productNo->CanModify());
  EXPECT_FALSE(form.color->CanModify());
  EXPECT_EQ(std::string(form.productNo->TypeName()), "WideString");
  EXPECT_EQ(std::string(form.productNum->TypeName()), "Integer");
}

TEST_F(FieldTextTest, SetValueAppliesTheKindsRules) {
  form.sales->Edit();
  form.productNum->SetValue(std::int64_t{77});
  EXPECT_EQ(form.productNum->AsString(), "77");
  // Two to the power of 40 doesn't fit in 32 bits. It has to fail, since keeping only the low 32
  // bits would silently store 0.
  EXPECT_THROW(form.productNum->SetValue(std::int64_t{1} << 40), platform::EConvertError);
  form.houseNo->SetValue(std::string("ABCDEFGHIJKL"));
  EXPECT_EQ(form.houseNo->AsString(), "ABCDEFGHIJ");
  // Clear gives null, which setting an empty text on this field does not.
  form.houseNo->Clear();
  EXPECT_TRUE(form.houseNo->IsNull());
}

}  // namespace
}  // namespace datatest
