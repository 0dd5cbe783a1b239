/*
 * Folds UTF-8 text one code point at a time and builds comparison and prefix search on the result.
 * FoldText decodes a sequence, maps it to lower case through fixed ranges and encodes it again,
 * while ASCII bytes take a shorter path. CompareFolded walks the ASCII start of both texts in
 * place and calls FoldText only for what is left. No mapping yields a longer UTF-8 form than its
 * source, which both the reserve in FoldText and the cut in StartsWithFolded depend on.
 */
#include "engine/TextFold.h"

namespace engine {
namespace {

// Pairs laid out as upper case at an even code point followed by its lower case.
bool InEvenPairRange(char32_t c) {
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
         (c >= 0x014A && c <= 0x0177) || (c >= 0x0460 && c <= 0x0481) ||
         (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F) ||
         (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF);
}

// Pairs laid out as upper case at an odd code point followed by its lower case.
bool InOddPairRange(char32_t c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) ||
         (c >= 0x04C1 && c <= 0x04CE);
}

char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // U+00D7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 32;
  // Setting the low bit turns U+0100 into U+0101 and leaves U+0101 alone, so folding twice changes
  // nothing.
  if (InEvenPairRange(c)) return c | 1;
  if (InOddPairRange(c)) return (c & 1) ? c + 1 : c;
  // These code points lie outside the pair ranges or break the fixed offsets used below.
  switch (c) {
    case 0x0130:
      return 'i';
    case 0x0178:
      return 0x00FF;
    case 0x017F:
      return 's';
    case 0x0386:
      return 0x03AC;
    case 0x038C:
      return 0x03CC;
    case 0x03C2:
      return 0x03C3;
    case 0x04C0:
      return 0x04CF;
    case 0x1E9E:
      return 0x00DF;
    default:
      break;
  }
  if (c >= 0x0388 && c <= 0x038A) return c + 37;
  if (c >= 0x038E && c <= 0x038F) return c + 63;
  if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB)) return c + 32;
  if (c >= 0x0400 && c <= 0x040F) return c + 80;
  if (c >= 0x0410 && c <= 0x042F) return c + 32;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the byte there does
// not start a valid sequence.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  // C0 and C1 could only start overlong two-byte forms, so they are refused here and the overlong
  // test below needs just lengths 3 and 4.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool IsAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string FoldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (IsAscii(text[i])) {
      out.push_back(FoldAscii(text[i]));
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, i, c);
    // Only the one bad byte is copied, so decoding resumes at the very next byte and a valid
    // character after it is still folded.
    if (length == 0) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    AppendUtf8(out, FoldCodePoint(c));
    i += length;
  }
  return out;
}

int CompareFolded(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  // The loop stops at the first non-ASCII byte in either text. ASCII folds byte for byte, so up to
  // there both offsets agree and neither text is cut inside a character.
  for (; i < a.size() && i < b.size() && IsAscii(a[i]) && IsAscii(b[i]); ++i) {
    // Unsigned values match the way std::string::compare orders bytes, keeping this loop
    // consistent with the comparison of the tails.
    const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
    const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i == a.size() && i == b.size()) return 0;
  if (i == a.size()) return -1;
  if (i == b.size()) return 1;
  // Byte order of valid UTF-8 is also code point order, so the folded tails need no decoding to be
  // ranked.
  const int result = FoldText(a.substr(i)).compare(FoldText(b.substr(i)));
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  const std::string foldedPrefix = FoldText(prefix);
  // Folding never lengthens a character and at most halves it, so the folded prefix comes
  // from at most twice its bytes of the text, plus a character cut at the end.
  const std::string foldedText = FoldText(text.substr(0, 2 * foldedPrefix.size() + 4));
  // A text shorter than the prefix compares unequal here, and an empty prefix matches every text.
  return foldedText.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

}  // namespace engine
