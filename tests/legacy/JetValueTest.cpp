// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// How stored Jet values become engine values, case by case, including the values no fixture
// holds: dates before 1900, the extremes of Currency and Decimal, surrogate pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/JetValue.h"
#include "engine/Value.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ErrorOf;

using Bytes = std::vector<std::uint8_t>;
namespace jet = engine::jet;

// One stored day count and the exact text it must give.
struct DateCase {
  double stored;
  const char* text;
};

TEST(JetValue, DateTimeCountsDaysFromTheEndOf1899BothWays) {
  // Whole part and fraction are handled apart: -1.25 goes one day back to 1899-12-29, then a
  // quarter day forward to 06:00. So -0.5 gives the same noon as 0.5 would. Milliseconds appear
  // when they are not zero: half a second gives ".500", while 2958465.999988426 rounds to a whole
  // second and shows none.
  const DateCase cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {1.0, "1899-12-31 00:00:00"},
      {2.5, "1900-01-01 12:00:00"},
      {60.0, "1900-02-28 00:00:00"},  // 1900 was no leap year
      {61.0, "1900-03-01 00:00:00"},
      {27293.0, "1974-09-21 00:00:00"},
      {29932.0, "1981-12-12 00:00:00"},
      // Before 1899-12-30 the whole part counts back and the fraction still runs forward.
      {-1.0, "1899-12-29 00:00:00"},
      {-1.25, "1899-12-29 06:00:00"},
      {-0.5, "1899-12-30 12:00:00"},
      {-36522.75, "1800-01-01 18:00:00"},
      {-657434.0, "0100-01-01 00:00:00"},
      {2958465.999988426, "9999-12-31 23:59:59"},
      {0.5 + 0.5 / 86400, "1899-12-30 12:00:00.500"},
      // A fraction a hair short of a day rounds to the next midnight, whichever the sign.
      {0.99999999999, "1899-12-31 00:00:00"},
      {-1.99999999999, "1899-12-30 00:00:00"},
  };
  for (const DateCase& c : cases) EXPECT_EQ(jet::DateTimeText(c.stored), c.text) << c.stored;
}

TEST(JetValue, DateTimeRefusesWhatJetCannotStore) {
  // -657435 and 2958466 lie one day outside the first and last dates accepted above. NaN compares
  // false with any bound, so a check that merely looks for "too small" or "too large" would let it
  // through.
  for (const double stored :
       {std::nan(""), std::numeric_limits<double>::infinity(), -657435.0, 2958466.0, 1e300})
    EXPECT_EQ(ErrorOf([&] { jet::DateTimeText(stored); }), "a date that is out of range") << stored;
}

TEST(JetValue, CurrencyKeepsFourDecimals) {
  // The stored integer counts ten-thousandths: 35000 / 10000 is 3.5000, with trailing zeros kept.
  EXPECT_EQ(jet::CurrencyText(35000), "3.5000");
  EXPECT_EQ(jet::CurrencyText(0), "0.0000");
  // The whole part of -1 / 10000 is 0, which has no sign, so the minus has to come from the stored
  // number itself.
  EXPECT_EQ(jet::CurrencyText(-1), "-0.0001");
  EXPECT_EQ(jet::CurrencyText(-123456789), "-12345.6789");
  EXPECT_EQ(jet::CurrencyText(std::numeric_limits<std::int64_t>::max()), "922337203685477.5807");
  // This value has no positive counterpart in 64 bits, so negating it as a signed integer to get
  // its digits would overflow.
  EXPECT_EQ(jet::CurrencyText(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808");
}

// The 17 stored bytes of a Decimal: the sign, then four little-endian words, most significant
// first.
Bytes Decimal(bool negative, std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
              std::uint32_t w3) {
  Bytes bytes{static_cast<std::uint8_t>(negative ? 0x80 : 0)};
  // Each word goes out low byte first, so 0x204FCE5E becomes 5E CE 4F 20. Sign byte and words make
  // 1 + 4 * 4 = 17 bytes.
  for (const std::uint32_t word : {w0, w1, w2, w3})
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  return bytes;
}

// The scale stands beside the bytes because the 17 of them hold sign and magnitude alone.
struct DecimalCase {
  Bytes stored;
  int scale;
  const char* text;
};

TEST(JetValue, DecimalIsExactWithItsScale) {
  // The scale sets how many decimals are printed, padding with zeros on the left: 5 at scale 2 is
  // "0.05", and zero is "0.00". A zero with the negative sign byte prints without a minus. A 1 in
  // the third word is worth 2^32.
  const DecimalCase cases[] = {
      {Decimal(false, 0, 0, 0, 1), 0, "1"},
      {Decimal(true, 0, 0, 0, 1), 0, "-1"},
      {Decimal(false, 0, 0, 0, 5), 2, "0.05"},
      {Decimal(true, 0, 0, 0, 12345), 2, "-123.45"},
      {Decimal(false, 0, 0, 0, 0), 2, "0.00"},
      {Decimal(true, 0, 0, 0, 0), 0, "0"},
      {Decimal(false, 0, 0, 1, 0), 0, "4294967296"},
      // 10^28 - 1, the largest Decimal, with ten decimals.
      {Decimal(false, 0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF), 10, "999999999999999999.9999999999"},
      {Decimal(true, 0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF), 28, "-0.9999999999999999999999999999"},
  };
  for (const DecimalCase& c : cases) EXPECT_EQ(jet::DecimalText(c.stored, c.scale), c.text);
}

TEST(JetValue, DecimalGivesAnIntegerOnlyWhenItIsOneThatFits) {
  // 1 * 2^32 + 5 = 4294967301, so both low words must take part.
  EXPECT_EQ(jet::DecimalInteger(Decimal(false, 0, 0, 1, 5), 0), 4294967301);
  EXPECT_EQ(jet::DecimalInteger(Decimal(true, 0, 0, 0, 7), 0), -7);
  // A magnitude of 2^63 fits with a minus sign, but without it is one more than the largest int64,
  // so the next case gives nullopt.
  EXPECT_EQ(jet::DecimalInteger(Decimal(true, 0, 0, 0x80000000, 0), 0),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(jet::DecimalInteger(Decimal(false, 0, 0, 0x80000000, 0), 0), std::nullopt);
  EXPECT_EQ(jet::DecimalInteger(Decimal(false, 0, 1, 0, 0), 0), std::nullopt);
  // 5 at scale 2 is 0.05: nullopt rather than a value rounded to 0.
  EXPECT_EQ(jet::DecimalInteger(Decimal(false, 0, 0, 0, 5), 2), std::nullopt);
}

TEST(JetValue, DecimalRefusesBytesThatAreNoDecimal) {
  EXPECT_EQ(ErrorOf([] { jet::DecimalText(Bytes(16), 0); }), "a decimal of 16 bytes instead of 17");
  Bytes badSign = Decimal(false, 0, 0, 0, 1);
  // The length is right here, so the refusal comes from the sign byte, for which Decimal() writes
  // 0 or 0x80.
  badSign[0] = 1;
  EXPECT_EQ(ErrorOf([&] { jet::DecimalText(badSign, 0); }),
            "a decimal with the unknown sign byte 1");
  // Scale 28 is accepted above, so 29 is the first one refused.
  EXPECT_EQ(ErrorOf([] { jet::DecimalInteger(Decimal(false, 0, 0, 0, 1), 29); }),
            "a decimal with the impossible scale 29");
}

TEST(JetValue, GuidReadsAsWindowsWritesIt) {
  // The first three groups are stored low byte first: 40 FC 29 6B reads 6B29FC40, and 47 CA reads
  // CA47. The last eight bytes keep their order.
  const Bytes stored{0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10,
                     0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
  EXPECT_EQ(jet::GuidText(stored), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(ErrorOf([] { jet::GuidText(Bytes(15)); }), "an identifier of 15 bytes instead of 16");
}

// The text is a std::string, not a char pointer as in the other case types, so that it can hold a
// NUL.
struct TextCase {
  const char* name;
  Bytes stored;
  std::string text;
};

TEST(JetValue, Jet4TextIsUtf16OrCompressed) {
  // FF FE marks compressed text, one byte per character, in which a 00 byte switches to two-byte
  // units and back. In the mixed case 41 is A, 00 switches, 3A 04 and 1F 04 are к and П, 00
  // switches back, and 42 is B. A compressed 80 is U+0080, not a code page's character. Without
  // the marker, 00 00 is a real NUL character.
  const TextCase cases[] = {
      {"plain UTF-16", {0x41, 0x00, 0xE9, 0x00, 0x3C, 0x04}, "Aéм"},
      {"empty", {}, ""},
      {"compressed", {0xFF, 0xFE, 0x41, 0xE9, 0x80}, "Aé\u0080"},
      {"compressed, then two-byte units, then compressed again",
       {0xFF, 0xFE, 0x41, 0x00, 0x3A, 0x04, 0x1F, 0x04, 0x00, 0x42},
       "AкПB"},
      {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE, 0x21, 0x00}, "\U0001F600!"},
      {"embedded NUL", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, std::string("A\0B", 3)},
  };
  for (const TextCase& c : cases) EXPECT_EQ(jet::Jet4Text(c.stored), c.text) << c.name;
}

TEST(JetValue, Jet4TextRefusesWhatUtf8CannotHold) {
  EXPECT_EQ(ErrorOf([] {
              jet::Jet4Text(Bytes{0x41, 0x00, 0x42});
            }),
            "text that is not valid UTF-16 (an odd byte count)");
  // The high surrogate D83D is followed by a plain A; the next case is a low surrogate with
  // nothing before it.
  EXPECT_EQ(ErrorOf([] {
              jet::Jet4Text(Bytes{0x3D, 0xD8, 0x41, 0x00});
            }),
            "text that is not valid UTF-16 (an unpaired surrogate)");
  EXPECT_EQ(ErrorOf([] {
              jet::Jet4Text(Bytes{0x00, 0xDE});
            }),
            "text that is not valid UTF-16 (an unpaired surrogate)");
  // After the 00 switches to two-byte units, the single byte 3A is half a unit.
  EXPECT_EQ(ErrorOf([] {
              jet::Jet4Text(Bytes{0xFF, 0xFE, 0x41, 0x00, 0x3A});
            }),
            "text that is not valid UTF-16 (an odd byte count)");
}

TEST(JetValue, Jet3TextFollowsTheFilesCodePage) {
  // Here 80 is the euro sign, whereas compressed Jet 4 text reads the same byte as U+0080.
  EXPECT_EQ(jet::Jet3Text(Bytes{0x41, 0xE9, 0x80, 0x9F}, 1252), "Aé€Ÿ");
  // No code page named: Windows' Western one. Its unassigned bytes keep their numbers.
  EXPECT_EQ(jet::Jet3Text(Bytes{0x81, 0x8D}, 0), "\u0081\u008D");
  EXPECT_EQ(jet::Jet3Text(Bytes{0xCC, 0xE8, 0xF0}, 1251), "Мир");
  // Even a plain ASCII letter is refused, so an unknown code page never falls back to another.
  EXPECT_EQ(ErrorOf([] { jet::Jet3Text(Bytes{0x41}, 99999); }),
            "text in code page 99999, which this system cannot convert");
  // In code page 932 the byte 81 starts a two-byte character, and 20 cannot be its second byte.
  EXPECT_EQ(ErrorOf([] {
              jet::Jet3Text(Bytes{0x81, 0x20}, 932);
            }),
            "text that is not valid in code page 932");
}

}  // namespace
