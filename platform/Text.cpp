/*
 * Converts text between UTF-8 and UTF-16, cuts it without splitting characters, compares it
 * without regard to case and formats it printf-style. Conversion, folding and comparison share
 * DecodeUtf8, which replaces invalid bytes by U+FFFD instead of failing, so any input gives a
 * result. Case rules come from the small table of ranges in ToLower and do not depend on the
 * locale.
 */
#include "Text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Invalid input yields U+FFFD, one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text counts as invalid; this check also keeps the loop
  // below from reading past the end.
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so a valid character right after a broken sequence is still
      // found.
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // The smallest code point for each sequence length, indexed by length. It rejects overlong
  // forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach. Surrogates and values
  // above 0x10FFFF are refused as well.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return cp;
}

void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Simple lower-case mapping for the scripts a shop's data is likely to hold.
char32_t ToLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  // 0xD7 is the multiplication sign, which has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    // Latin Extended-A pairs: even upper/odd lower, except the 0x139..0x148 and 0x179..0x17E
    // runs, which are odd upper/even lower.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example, 0x139 is odd and becomes 0x13A, while 0x13A is returned as it is.
    if (oddUpper) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  // This block lies 80 below its lower-case forms, not 32: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;                // Cyrillic Ѐ..Џ
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;              // full-width Latin
  return c;
}

}  // namespace

std::u16string ToWide(std::string_view text) {
  std::u16string out;
  // The byte count is always enough: one to three bytes give at most one unit, and four give two.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600; its upper bits give 0xD83D and its lower ten bits 0xDE00.
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string ToNarrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    EncodeUtf8(cp, out);
  }
  return out;
}

std::u16string CutWide(std::u16string_view text, std::size_t count) {
  if (text.size() <= count) return std::u16string(text);
  std::size_t n = count;
  // If the last unit kept would be the first half of a pair, it is dropped too, so the result may
  // be one unit shorter than count.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return std::u16string(text.substr(0, n));
}

std::string_view UpToNul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::string CutBytes(std::string_view text, std::size_t bytes) {
  // Text after a null byte is dropped even when everything would fit.
  text = UpToNul(text);
  if (text.size() <= bytes) return std::string(text);
  std::size_t n = bytes;
  // Step back over continuation bytes to the lead byte of a split sequence.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each byte that is not a continuation byte starts the next character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The cut falls just before the character after the last one kept: "aéb" with count 2 stops at
    // index 3. The result is a view into the caller's text, which must outlive it.
    if (kept == count) return text.substr(0, i);
    ++kept;
  }
  return text;
}

std::string FoldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    // The result may be longer than the input, since an invalid byte becomes the three bytes of
    // U+FFFD.
    EncodeUtf8(ToLower(DecodeUtf8(text, i)), out);
  }
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  // Each text needs its own index, because equal characters may take different numbers of bytes:
  // an invalid byte matches an encoded U+FFFD.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const unsigned char ca = static_cast<unsigned char>(a[i]);
    const unsigned char cb = static_cast<unsigned char>(b[j]);
    char32_t x, y;
    if (ca < 0x80) {
      x = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
      ++i;
    } else {
      x = ToLower(DecodeUtf8(a, i));
    }
    if (cb < 0x80) {
      y = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
      ++j;
    } else {
      y = ToLower(DecodeUtf8(b, j));
    }
    // The order is that of the lower-case code points, not of any language's alphabet.
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter comes first: "Ab" against "abc" gives
  // -1.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up an argument list, so it works on a copy and leaves args for the actual
  // output.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // An empty result and a formatting error both return an empty string.
  if (size > 0) {
    // The extra byte holds the null that vsnprintf writes; it is not copied into the result.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(args);
  return out;
}

}  // namespace platform
