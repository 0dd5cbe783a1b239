#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"

namespace platform_test {
namespace {

// SameText settles ASCII names itself and must agree with CompareText everywhere.
TEST(SameText, AgreesWithCompareTextOnEveryPair) {
  const std::vector<std::string> texts = {
      "",           "product_no", "Product_no", "PRODUCT_NO", "product_n",  "product_no ",
      "@",          "`",          "[",          "{",          "^",          "~",
      "a",          "A",          "Z",          "z",          "grün",       "GRÜN",
      "Grün-7",     "grün-8",     "x\xE2\x84\xAA", "xk",      "xK",         "\xC3\x9F",
      "product_\xC3\xB1o",        "PRODUCT_\xC3\x91O",        std::string("a\0b", 3),
      std::string("A\0B", 3),     std::string("a\0c", 3),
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

}  // namespace
}  // namespace platform_test
