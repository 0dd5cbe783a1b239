// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/Criterion.h"

#include <gtest/gtest.h>

namespace {

using engine::CompareOp;
using engine::Criterion;
using engine::Value;

// Gives the case tables a std::string, so that a Value is made from a string and not from a
// character pointer.
std::string Text(const char* text) {
  return text;
}

struct GoodCase {
  const char* text;
  const char* column;
  CompareOp op;
  Value literal;
};

// A literal in '#' may hold further '#' signs, so #a#b# gives a#b, and apostrophes inside it are
// ordinary characters. Between apostrophes, a doubled one stands for one. Digits with or without a
// sign make a 64-bit integer, while a point or an exponent makes a double: 1e3 is 1000.0. Null in
// either letter case becomes the empty Value.
TEST(Criterion, ParsesTheFormsTheLookupsBuild) {
  const GoodCase cases[] = {
      {"(product_no='P-01')", "product_no", CompareOp::Equal, Text("P-01")},
      {"product_no = 'P-01'", "product_no", CompareOp::Equal, Text("P-01")},
      {"  ( ( a='x' ) )  ", "a", CompareOp::Equal, Text("x")},
      {"([product no]='x')", "product no", CompareOp::Equal, Text("x")},
      {"(a='O''Brien')", "a", CompareOp::Equal, Text("O'Brien")},
      {"(a='')", "a", CompareOp::Equal, Text("")},
      {"(a='x)y')", "a", CompareOp::Equal, Text("x)y")},
      {"(product_no=#O'Brien#)", "product_no", CompareOp::Equal, Text("O'Brien")},
      {"(a=#12/31/2024#)", "a", CompareOp::Equal, Text("12/31/2024")},
      {"(a=#a#b#)", "a", CompareOp::Equal, Text("a#b")},
      {"(product_no=#x'); DROP TABLE Sale110; --#)", "product_no", CompareOp::Equal,
       Text("x'); DROP TABLE Sale110; --")},
      {"(product_no=Null)", "product_no", CompareOp::Equal, Value{}},
      {"(a = null)", "a", CompareOp::Equal, Value{}},
      {"(a=42)", "a", CompareOp::Equal, Value{std::int64_t{42}}},
      {"(a=+7)", "a", CompareOp::Equal, Value{std::int64_t{7}}},
      {"(a=-1.5)", "a", CompareOp::Equal, Value{-1.5}},
      {"(a=1e3)", "a", CompareOp::Equal, Value{1000.0}},
      {"(a<>1)", "a", CompareOp::NotEqual, Value{std::int64_t{1}}},
      {"(a<=1)", "a", CompareOp::LessEqual, Value{std::int64_t{1}}},
      {"(a>=1)", "a", CompareOp::GreaterEqual, Value{std::int64_t{1}}},
      {"(a<1)", "a", CompareOp::Less, Value{std::int64_t{1}}},
      {"(a>1)", "a", CompareOp::Greater, Value{std::int64_t{1}}},
      {"(a LIKE 'P%')", "a", CompareOp::Like, Text("P%")},
      {"(a like'P*')", "a", CompareOp::Like, Text("P*")},
      {"(Grün='x')", "Grün", CompareOp::Equal, Text("x")},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Criterion criterion = Criterion::Parse(c.text);
    EXPECT_EQ(criterion.column, c.column);
    EXPECT_EQ(criterion.op, c.op);
    EXPECT_EQ(criterion.literal, c.literal);
  }
}

// One comparison is the whole language, so text after it, such as OR, is an error. In (a==1) the
// operator is a single '=', and the rest, =1, is no valid value. LIKE has to be a whole word,
// which is why LIKEx is no operator.
TEST(Criterion, RejectsWhatItCannotRead) {
  const struct {
    const char* text;
    // A fragment of the expected message, not the whole of it.
    const char* why;
  } cases[] = {
      {"", "a column name is expected"},
      {"()", "a column name is expected"},
      {"(a)", "an operator"},
      {"(a=)", "a value is expected after the operator"},
      {"(='x')", "a column name is expected"},
      {"(a='x'", "a closing parenthesis is missing"},
      {"(a='x)", "a text value has no closing apostrophe"},
      {"(a=#x)", "a value has no closing '#'"},
      {"(a=x)", "the value is neither"},
      {"(a==1)", "the value is neither"},
      {"(a=1.2.3)", "the value is neither"},
      {"(a='x') OR (b='y')", "unexpected text after the value"},
      {"(a='x'))", "unexpected text after the value"},
      {"([a='x')", "a column name has no closing ']'"},
      {"([]='x')", "a column name is empty"},
      {"(a LIKEx 'b')", "an operator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Criterion::Parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const engine::Error& error) {
      const std::string message = error.what();
      // With a start position of 0, rfind matches at the very beginning or not at all, so this
      // tests the prefix.
      EXPECT_EQ(message.rfind("Invalid criterion: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
      // The message has to quote the complete criterion as it was passed in.
      EXPECT_NE(message.find(std::string("'") + c.text + "'"), std::string::npos) << message;
    }
  }
}

struct MatchCase {
  const char* name;
  Value stored;
  CompareOp op;
  Value literal;
  bool matches;
};

// A number and a text that reads as a number compare as numbers: 9 is less than the text 10,
// although as text 10 would come first. A null on either side gives false, even for NotEqual. In
// LIKE, % and * stand for any run of characters, and _ and ? for one character, not one byte, so
// gr_n matches Grün; the pattern has to cover the whole text.
TEST(Criterion, MatchesAsFindCompares) {
  const Value null;
  const Value i42{std::int64_t{42}};
  const MatchCase cases[] = {
      {"text, other case", Text("p-01"), CompareOp::Equal, Text("P-01"), true},
      {"text, other text", Text("P-01"), CompareOp::Equal, Text("P-02"), false},
      {"trailing blank counts", Text("P-01 "), CompareOp::Equal, Text("P-01"), false},
      {"Latin letters folded", Text("GRÜN"), CompareOp::Equal, Text("grün"), true},
      {"Cyrillic folded", Text("КРАСНЫЙ"), CompareOp::Equal, Text("красный"), true},
      {"final sigma", Text("ΚΌΣΜΟΣ"), CompareOp::Equal, Text("κόσμος"), true},
      {"numbers", i42, CompareOp::Equal, Value{42.0}, true},
      {"number and its text", i42, CompareOp::Equal, Text("42"), true},
      {"text and a number", Text("42"), CompareOp::Equal, i42, true},
      {"number and other text", i42, CompareOp::Equal, Text("abc"), false},
      {"numeric order, not text order", Value{std::int64_t{9}}, CompareOp::Less, Text("10"), true},
      {"text order", Text("b"), CompareOp::Greater, Text("A"), true},
      {"not equal", Text("a"), CompareOp::NotEqual, Text("A"), false},
      {"less or equal", i42, CompareOp::LessEqual, i42, true},
      {"greater or equal", i42, CompareOp::GreaterEqual, Value{std::int64_t{43}}, false},
      {"stored null never equals", null, CompareOp::Equal, Text(""), false},
      {"stored null is not unequal either", null, CompareOp::NotEqual, Text("x"), false},
      {"Null literal finds nothing", null, CompareOp::Equal, null, false},
      {"Null literal, value stored", Text("x"), CompareOp::NotEqual, null, false},
      {"LIKE %", Text("P-0123"), CompareOp::Like, Text("p-01%"), true},
      {"LIKE *", Text("P-0123"), CompareOp::Like, Text("*23"), true},
      {"LIKE _ on a two-byte letter", Text("Grün"), CompareOp::Like, Text("gr_n"), true},
      {"LIKE ?", Text("abc"), CompareOp::Like, Text("a?c"), true},
      {"LIKE whole text", Text("abc"), CompareOp::Like, Text("ab"), false},
      {"LIKE backtracks", Text("aXbXc"), CompareOp::Like, Text("a%X%c"), true},
      {"LIKE on a number", i42, CompareOp::Like, Text("4%"), true},
      {"bytes and text", Value{engine::Bytes{1, 2}}, CompareOp::Equal, Text("x"), false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::Matches(c.stored, c.op, c.literal), c.matches);
  }
}

TEST(Criterion, CompareForSortOrdersNullsNumbersTextsBytes) {
  // The position in this list is the expected order, so a new value must go in at its sorted
  // place. The number 10 and the text 10 are neighbours but not equal, unlike in Matches.
  const std::vector<Value> ordered = {
      Value{},        Value{std::int64_t{-5}}, Value{2.5},     Value{std::int64_t{10}},
      Text("10"),     Text("apple"),           Text("Banana"), Text("zebra"),
      Text("ÉCLAIR"), Value{engine::Bytes{0}},  // letters beyond ASCII in code point order
  };
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      // Every pair is tried both ways round and each value against itself; the result must be
      // exactly -1, 0 or 1, not just have the right sign.
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(engine::CompareForSort(ordered[i], ordered[j]), expected) << i << " vs " << j;
    }
  }
  // Texts that differ only in letter case tie, and so do an integer and a double of the same
  // value.
  EXPECT_EQ(engine::CompareForSort(Text("P-01"), Text("p-01")), 0);
  EXPECT_EQ(engine::CompareForSort(Value{std::int64_t{3}}, Value{3.0}), 0);
}

}  // namespace
