#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"

namespace platform_test {
namespace {

// SameText settles ASCII names itself and must agree with CompareText everywhere.
TEST(SameText, AgreesWithCompareTextOnEveryPair) {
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
      "x\xE2\x84\xAA",
      "xk",
      "xK",
      "\xC3\x9F",
      "product_\xC3\xB1o",
      "PRODUCT_\xC3\x91O",
      std::string("a\0b", 3),
      std::string("A\0B", 3),
      std::string("a\0c", 3),
  };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE("'" + a + "' vs '" + b + "'");
      EXPECT_EQ(platform::SameText(a, b), platform::CompareText(a, b) == 0);
    }
  }
  EXPECT_TRUE(platform::SameText("Product_no", "product_NO"));
  EXPECT_TRUE(platform::SameText("GRÜN", "grün"));
  EXPECT_FALSE(platform::SameText("@", "`"));
  EXPECT_FALSE(platform::SameText("product_no", "product_n"));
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
