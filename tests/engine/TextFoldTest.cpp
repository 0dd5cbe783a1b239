/*
 * Checks case folding by fixed examples, and that CompareFolded orders texts exactly as comparing
 * their FoldText results would.
 */
#include "engine/TextFold.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFold, FoldsTheScriptsItCovers) {
  // In the last case the literals are split before B, because \xFFB would be read as a single hex
  // escape.
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"ÀÉÎÕÜ ÇÑ ß ×", "àéîõü çñ ß ×"},
      {"ĀĂĄ ŁŃŇ ŸŽ", "āăą łńň ÿž"},
      {"ΑΒΓ ΆΈΌ Σς", "αβγ άέό σσ"},
      {"АБВ ЁЂЯ Ґ", "абв ёђя ґ"},
      {"ẞ Ạ", "ß ạ"},
      {"ＡＢ", "ａｂ"},
      {"日本", "日本"},
      {"a\xFF"
       "B",
       "a\xFF"
       "b"},  // a byte that is not UTF-8 is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::FoldText(c.text), c.folded);
  }
}

TEST(TextFold, CompareFoldedAgreesWithComparingFoldedTexts) {
  const char* texts[] = {"",     "a",     "A", "ab", "Ab", "abc", "b", "Grün", "GRÜN",
                         "grun", "grüne", "Ω", "ω",  "z",  "é",   "E", "\xC3", "\xFF"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      const int expected = engine::FoldText(a).compare(engine::FoldText(b));
      // compare() promises only a sign, so it is reduced to the exact -1, 0 or 1 expected of
      // CompareFolded.
      const int sign = expected < 0 ? -1 : (expected > 0 ? 1 : 0);
      EXPECT_EQ(engine::CompareFolded(a, b), sign) << a << " vs " << b;
    }
  }
}

TEST(TextFold, StartsWithFolded) {
  EXPECT_TRUE(engine::StartsWithFolded("Grün-01", "GRÜ"));
  EXPECT_TRUE(engine::StartsWithFolded("anything", ""));
  // İ takes two bytes and i one, so this 4-byte prefix matches 8 bytes of text.
  EXPECT_TRUE(engine::StartsWithFolded("İİİİabc", "iiii"));
  EXPECT_FALSE(engine::StartsWithFolded("Gr", "Grün"));
  EXPECT_FALSE(engine::StartsWithFolded("Grun", "Grü"));
}

}  // namespace
