// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cctype>
#include <ios>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace platform_test {
namespace {

// What letter case a text is compared without, in every layer: the pick list's type-ahead,
// the lookup lists' search, the engine's lookups and criteria, the design's names. Each text
// folds to `folded`, is the same text as it, and each begins the other followed by more.
struct FoldingCase {
  const char* what;
  std::string text;
  std::string folded;
};

const FoldingCase kFoldingCases[] = {
    {"ASCII", "ABC xyz 123", "abc xyz 123"},
    {"Latin-1", "ÀÉÎÕÜ ÇÑ ×", "àéîõü çñ ×"},
    {"Latin Extended-A", "ĀĂĄ ŁŃŇ Ž", "āăą łńň ž"},
    {"Y with diaeresis", "Ÿ", "ÿ"},
    {"Latin Extended Additional", "ḀẀẠỸỾ", "ḁẁạỹỿ"},
    {"Greek with tonos", "ΆΈΉΊΌΎΏ", "άέήίόύώ"},
    {"Greek", "ΑΒΓ ΣΩ", "αβγ σω"},
    {"Greek final sigma", "ΟΔΟΣ οδος", "οδοσ οδοσ"},
    {"Cyrillic", "АБВ ЁЂЯ Ґ", "абв ёђя ґ"},
    {"Cyrillic U+0460 to U+04FF", "ѠҀҊӀӁӐӾ", "ѡҁҋӏӂӑӿ"},
    {"sharp s", "ß ẞ STRASSE", "ss ss strasse"},
    {"long s", "ſ", "s"},
    {"Kelvin sign", "\u212A", "k"},
    {"dotted capital I", "İ", "i\u0307"},
    {"dotless small i stays", "ı I", "ı i"},
    {"full-width Latin", "ＡＢ", "ａｂ"},
    {"beyond the BMP", "\U00010400", "\U00010428"},
    {"no case", "日本 123-45", "日本 123-45"},
    {"bytes that are not UTF-8 are kept",
     "a\xFF"
     "B\xC3",
     "a\xFF"
     "b\xC3"},
};

class FoldingTest : public ::testing::TestWithParam<FoldingCase> {};

TEST_P(FoldingTest, OneFoldingForEveryComparison) {
  const FoldingCase& c = GetParam();
  EXPECT_EQ(platform::FoldCase(c.text), c.folded);
  EXPECT_EQ(platform::FoldCase(c.folded), c.folded);
  EXPECT_TRUE(platform::SameText(c.text, c.folded));
  EXPECT_EQ(platform::CompareText(c.text, c.folded), 0);
  EXPECT_TRUE(platform::StartsWithText(c.text + "-7", c.folded));
  EXPECT_TRUE(platform::StartsWithText(c.folded + "-7", c.text));
  EXPECT_FALSE(platform::StartsWithText(c.text, c.folded + "-7"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldingTest, ::testing::ValuesIn(kFoldingCases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : std::string(info.param.what))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

// Whole blocks fold, not only the letters named above: in each run an upper-case letter at
// an even code point is followed by its lower case.
TEST(Folding, EveryPairOfTheBlocksFolds) {
  const struct {
    char32_t first, last;
  } runs[] = {{0x0100, 0x012F}, {0x0460, 0x0481}, {0x048A, 0x04BF},
              {0x04D0, 0x04FF}, {0x1E00, 0x1E95}, {0x1EA0, 0x1EFF}};
  for (const auto& run : runs) {
    for (char32_t upper = run.first; upper < run.last; upper += 2) {
      std::string a;
      std::string b;
      platform::AppendUtf8(a, upper);
      platform::AppendUtf8(b, upper + 1);
      EXPECT_TRUE(platform::SameText(a, b)) << std::hex << static_cast<unsigned>(upper);
      EXPECT_TRUE(platform::StartsWithText(b + "1", a)) << std::hex << static_cast<unsigned>(upper);
    }
  }
}

// Texts that stay apart without regard to case; a prefix may still begin a longer folding.
TEST(Folding, KeepsApartWhatIsNotTheSameLetter) {
  const struct {
    std::string text, other;
    bool startsWith;
  } cases[] = {
      {"ılık", "i", false},     // dotless i is not i
      {"İzmir", "i", true},     // dotted capital I folds to i and a combining dot
      {"İ", "i", true},         // ... so it is not i itself
      {"Ａ", "a", false},       // full-width is not ASCII
      {"e\u0301", "é", false},  // no normalisation: decomposed is not precomposed
      {"straße", "strase", false},
      {"@", "`", false},
      {"product_n", "product_no", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.other);
    EXPECT_FALSE(platform::SameText(c.text, c.other));
    EXPECT_NE(platform::CompareText(c.text, c.other), 0);
    EXPECT_EQ(platform::StartsWithText(c.text, c.other), c.startsWith);
  }
}

// SameText settles equal texts itself and must agree with CompareText everywhere, and
// CompareText orders as the folded texts compare.
TEST(Folding, CompareTextAgreesWithComparingFoldedTexts) {
  const std::vector<std::string> texts = {
      "",
      "product_no",
      "Product_no",
      "PRODUCT_NO",
      "product_n",
      "product_no ",
      "@",
      "`",
      "[",
      "{",
      "^",
      "~",
      "a",
      "A",
      "Z",
      "z",
      "grün",
      "GRÜN",
      "Grün-7",
      "grün-8",
      "grüne",
      "x\xE2\x84\xAA",
      "xk",
      "xK",
      "\xC3\x9F",
      "ss",
      "sT",
      "ẞ",
      "product_\xC3\xB1o",
      "PRODUCT_\xC3\x91O",
      "Ω",
      "ω",
      "é",
      "E",
      "İ",
      "i",
      "\xC3",
      "\xFF",
      std::string("a\0b", 3),
      std::string("A\0B", 3),
      std::string("a\0c", 3),
  };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE("'" + a + "' vs '" + b + "'");
      const int expected = platform::FoldCase(a).compare(platform::FoldCase(b));
      const int compared = platform::CompareText(a, b);
      EXPECT_EQ(compared < 0 ? -1 : (compared > 0 ? 1 : 0),
                expected < 0 ? -1 : (expected > 0 ? 1 : 0));
      EXPECT_EQ(platform::SameText(a, b), compared == 0);
    }
  }
}

TEST(Folding, EmptyPrefixBeginsEveryText) {
  EXPECT_TRUE(platform::StartsWithText("anything", ""));
  EXPECT_TRUE(platform::StartsWithText("", ""));
  EXPECT_FALSE(platform::StartsWithText("", "a"));
}

TEST(Trimming, DropsBlanksAtBothEndsOnly) {
  EXPECT_EQ(platform::TrimBlanks(" \t a b \r\n"), "a b");
  EXPECT_EQ(platform::TrimBlanks("   "), "");
  EXPECT_EQ(platform::TrimBlanks("\xC2\xA0x"), "\xC2\xA0x");  // no-break space is not a blank
}

// UTF-8 and UTF-16 convert both ways; what cannot be converted becomes U+FFFD, one for each
// byte or unit.
TEST(WideText, ConvertsBothWays) {
  const struct {
    std::string narrow;
    std::u16string wide;
    std::string back;
  } cases[] = {
      {"abc", u"abc", "abc"},
      {"grün Ÿ", u"grün Ÿ", "grün Ÿ"},
      {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       u"a\uFFFDb",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\x80", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.narrow);
    EXPECT_EQ(platform::ToWide(c.narrow), c.wide);
    EXPECT_EQ(platform::ToNarrow(c.wide), c.back);
  }
  EXPECT_EQ(platform::ToNarrow(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

// A view shows the first characters of a text; a cut never keeps part of a character.
TEST(FirstCharacters, KeepsWholeCharactersOnly) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string kept;
  };
  const std::string smile = "\xF0\x9F\x98\x80";  // 4 bytes, two UTF-16 units
  const std::vector<Case> cases = {
      {"", 3, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 10, "abc"},
      {"gr\xC3\xBCn", 3, "gr\xC3\xBC"},
      {smile + smile + "x", 1, smile},
      {smile + smile + "x", 2, smile + smile},
      {"a\x80\x80"
       "b",
       1, "a\x80\x80"},  // stray continuation bytes stay with their character
      {std::string("a\0b", 3), 2, std::string("a\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "', " + std::to_string(c.count));
    EXPECT_EQ(platform::FirstCharacters(c.text, c.count), c.kept);
  }
}

}  // namespace
}  // namespace platform_test
