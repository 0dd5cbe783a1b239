// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/JetValue.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/Value.h"
#include "platform/Text.h"

namespace engine::jet {
namespace {

// Turns values as Jet stores them into text or integers: dates, currency, decimals, identifiers,
// and Jet 3 and Jet 4 text, which comes out as UTF-8. The public functions keep no state between
// calls and can be called in any order. DecimalText and DecimalInteger both start from
// SplitDecimal, which checks the bytes, and Jet4Text gathers UTF-16 units that Utf8FromUtf16 then
// encodes. Malformed input ends in an Error, while DecimalInteger returns nothing for a decimal
// that it cannot give as an int64.
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// One sign byte and four 32-bit words: 1 + 4 * 4 = 17.
constexpr std::size_t kDecimalBytes = 17;
constexpr std::size_t kGuidBytes = 16;
constexpr int kLargestScale = 28;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, and back
// (H. Hinnant's algorithms, valid for every year an int64 can count).
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so that a leap day comes last in its year; January and February
  // belong to the year before.
  year -= month <= 2;
  // Division truncates towards zero, so a negative year is first moved down: -1 gives -400 / 400 =
  // -1, not era 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The last constant moves day 0 from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

constexpr CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // The corrections take out the leap days passed so far. Without them the era's last day, 146096,
  // would give year 400 instead of 399.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// Day 0 of a stored date; it comes to -25569.
constexpr std::int64_t kJetEpoch = DaysFromCivil(1899, 12, 30);
static_assert(CivilFromDays(kJetEpoch).year == 1899 && CivilFromDays(kJetEpoch).day == 30);

std::string Utf8FromUtf16(const std::vector<char16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      platform::AppendUtf8(out, unit);
      continue;
    }
    // The size is tested before the next unit is read, so a high surrogate at the very end is
    // refused, not read past. A low surrogate that comes first fails the first test.
    const bool pairs =
        unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (!pairs) throw Error("text that is not valid UTF-16 (an unpaired surrogate)");
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    platform::AppendUtf8(out,
                         0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
    // Skips the low half, which the next pass would otherwise refuse as unpaired.
    ++i;
  }
  return out;
}

// The characters of code page 1252 at 0x80..0x9F; the rest of the page is Latin-1. Its five
// unassigned bytes map to the control characters of the same number, as Windows maps them.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Owns one iconv handle; a copy would close the same handle a second time.
class Converter {
 public:
  explicit Converter(int codePage) {
    const std::string name = "CP" + std::to_string(codePage);
    handle_ = ::iconv_open("UTF-8", name.c_str());
    // iconv_open reports failure as -1, not null. As the constructor throws, the destructor does
    // not run and the bad handle is never closed.
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw Error("text in code page " + std::to_string(codePage) +
                  ", which this system cannot convert");
  }
  ~Converter() { ::iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::span<const std::uint8_t> bytes, int codePage) {
    // Four bytes is the longest UTF-8 sequence; the unused tail is cut off at the end.
    std::string out(bytes.size() * 4, '\0');
    // iconv's interface takes non-const input; it does not write through it.
    auto* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // The second call, without input, flushes what the conversion still holds back. A character
    // cut short at the end of the input fails the first.
    if (::iconv(handle_, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        ::iconv(handle_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      throw Error("text that is not valid in code page " + std::to_string(codePage));
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t handle_;
};

// Reads four bytes, least significant first; the caller ensures that at + 3 lies within the span.
std::uint32_t WordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

struct DecimalParts {
  bool negative;
  std::array<std::uint32_t, 4> words;  // most significant first
};

DecimalParts SplitDecimal(std::span<const std::uint8_t> stored, int scale) {
  // This check must come first: the reads below rely on the size.
  if (stored.size() != kDecimalBytes)
    throw Error("a decimal of " + std::to_string(stored.size()) + " bytes instead of 17");
  if (scale < 0 || scale > kLargestScale)
    throw Error("a decimal with the impossible scale " + std::to_string(scale));
  if (stored[0] != 0 && stored[0] != 0x80)
    throw Error("a decimal with the unknown sign byte " + std::to_string(stored[0]));
  DecimalParts parts{stored[0] == 0x80, {}};
  // The words start at bytes 1, 5, 9 and 13, the most significant word first, although each word's
  // own bytes run the other way.
  for (std::size_t w = 0; w < 4; ++w) parts.words[w] = WordAt(stored, 1 + 4 * w);
  return parts;
}

}  // namespace

// The whole part counts days from 1899-12-30 and the fraction is the time of day, counted forward
// even when the value is negative: -1.25 is 1899-12-29 06:00:00.
std::string DateTimeText(double stored) {
  // Beyond these bounds (a little wider than years 100..9999) the arithmetic below is moot.
  if (!std::isfinite(stored) || std::fabs(stored) > 3.0e6)
    throw Error("a date that is out of range");
  // Truncates rather than rounds down, which would turn -1.25 into day -2.
  const double whole = std::trunc(stored);
  auto days = static_cast<std::int64_t>(whole);
  auto milliseconds = std::llround(std::fabs(stored - whole) * kMillisecondsPerDay);
  // Rounding can fill up the day, as 0.999999999999 does; without the carry the time would read
  // 24:00:00.
  if (milliseconds >= kMillisecondsPerDay) {
    milliseconds -= kMillisecondsPerDay;
    ++days;
  }
  const CivilDate date = CivilFromDays(kJetEpoch + days);
  if (date.year < 100 || date.year > 9999) throw Error("a date that is out of range");
  const auto seconds = milliseconds / 1000;
  char text[40];
  int length =
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year),
                    date.month, date.day, static_cast<int>(seconds / 3600),
                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  if (milliseconds % 1000 != 0)
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03d",
                            static_cast<int>(milliseconds % 1000));
  return std::string(text, static_cast<std::size_t>(length));
}

// The integer counts ten-thousandths: -12345 becomes "-1.2345". The sign is printed apart, as -5
// has a whole part of 0 and must still read "-0.0005".
std::string CurrencyText(std::int64_t stored) {
  // The magnitude as unsigned, so that the most negative amount has one too.
  const std::uint64_t magnitude =
      stored < 0 ? 0 - static_cast<std::uint64_t>(stored) : static_cast<std::uint64_t>(stored);
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%s%llu.%04llu", stored < 0 ? "-" : "",
                                   static_cast<unsigned long long>(magnitude / 10000),
                                   static_cast<unsigned long long>(magnitude % 10000));
  return std::string(text, static_cast<std::size_t>(length));
}

std::string DecimalText(std::span<const std::uint8_t> stored, int scale) {
  DecimalParts parts = SplitDecimal(stored, scale);
  // Long division of the 128-bit magnitude by ten, one digit at a time.
  std::string digits;
  auto isZero = [&] {
    return parts.words[0] == 0 && parts.words[1] == 0 && parts.words[2] == 0 && parts.words[3] == 0;
  };
  while (!isZero()) {
    std::uint64_t remainder = 0;
    for (std::uint32_t& word : parts.words) {
      // The remainder carried over is below 10, so each quotient fits its 32-bit word again.
      const std::uint64_t current = remainder << 32 | word;
      word = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
    }
    // The last digit comes out first, so each new one goes in front.
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  // Zero yields no digits, and its sign is dropped so that "-0" never appears.
  const bool zero = digits.empty();
  const auto fraction = static_cast<std::size_t>(scale);
  // Pads until one digit stands before the point: magnitude 5 at scale 2 goes from "5" to "005" to
  // "0.05".
  if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
  if (fraction > 0) digits.insert(digits.size() - fraction, 1, '.');
  return (parts.negative && !zero ? "-" : "") + digits;
}

std::optional<std::int64_t> DecimalInteger(std::span<const std::uint8_t> stored, int scale) {
  const DecimalParts parts = SplitDecimal(stored, scale);
  // A scale above 0 gives nothing even if the fraction is zero, as with 500 at scale 2.
  if (scale != 0 || parts.words[0] != 0 || parts.words[1] != 0) return std::nullopt;
  const std::uint64_t magnitude = std::uint64_t{parts.words[2]} << 32 | parts.words[3];
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!parts.negative) {
    if (magnitude > kLargest) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  // The negative side reaches one further: a magnitude of 2^63 is the smallest int64.
  if (magnitude > kLargest + 1) return std::nullopt;
  return static_cast<std::int64_t>(0 - magnitude);
}

std::string GuidText(std::span<const std::uint8_t> stored) {
  if (stored.size() != kGuidBytes)
    throw Error("an identifier of " + std::to_string(stored.size()) + " bytes instead of 16");
  // Data1, Data2 and Data3 are little-endian; Data4 is written as it is stored.
  constexpr int kOrder[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
  std::string text = "{";
  // A negative entry stands for a hyphen, the others for a byte's position: 78 56 34 12 at the
  // start gives "{12345678-".
  for (const int at : kOrder) {
    if (at < 0) {
      text.push_back('-');
      continue;
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", stored[static_cast<std::size_t>(at)]);
    text += hex;
  }
  return text + "}";
}

std::string Jet4Text(std::span<const std::uint8_t> stored) {
  std::vector<char16_t> units;
  units.reserve(stored.size());
  std::size_t at = 0;
  bool compressed = false;
  if (stored.size() >= 2 && stored[0] == 0xFF && stored[1] == 0xFE) {
    compressed = true;
    at = 2;
  }
  // Remembers that the marker was there, since compressed flips along the way. Without the marker
  // a zero byte is plain UTF-16 data.
  const bool mixed = compressed;
  while (at < stored.size()) {
    // A zero byte switches between one-byte and two-byte characters: FF FE 41 00 AC 20 00 42 reads
    // as A, U+20AC, B.
    if (mixed && stored[at] == 0) {
      compressed = !compressed;
      ++at;
      continue;
    }
    if (compressed) {
      units.push_back(stored[at++]);
      continue;
    }
    if (at + 1 >= stored.size()) throw Error("text that is not valid UTF-16 (an odd byte count)");
    units.push_back(static_cast<char16_t>(stored[at] | stored[at + 1] << 8));
    at += 2;
  }
  return Utf8FromUtf16(units);
}

std::string Jet3Text(std::span<const std::uint8_t> stored, int codePage) {
  // Code page 0 is read as 1252, which needs no iconv.
  if (codePage != 0 && codePage != 1252) return Converter(codePage).Convert(stored, codePage);
  std::string out;
  out.reserve(stored.size());
  for (const std::uint8_t byte : stored) {
    const char16_t c = byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
    platform::AppendUtf8(out, c);
  }
  return out;
}

}  // namespace engine::jet
