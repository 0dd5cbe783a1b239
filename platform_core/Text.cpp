// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Text.h"

#include <utf8proc.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 sequence at text[i] into `out`; returns its length, or 0 when the bytes
// there are not valid UTF-8 (a stray or cut sequence, an overlong form, a surrogate).
std::size_t Decode(std::string_view text, std::size_t i, char32_t& out) {
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                       static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  if (length <= 0) return 0;
  out = static_cast<char32_t>(cp);
  return static_cast<std::size_t>(length);
}

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// The folded form of one character of `text` at a time, as UTF-8 bytes; a byte that is not
// valid UTF-8 stands for itself.
class Folding {
 public:
  explicit Folding(std::string_view text) : text_(text) {}

  // The next byte of the folded text; false at its end.
  bool Next(unsigned char& byte) {
    // Refills only when each held byte has been handed out.
    if (used_ == held_ && !FoldNextCharacter()) return false;
    byte = bytes_[used_++];
    return true;
  }

  // Appends the folded form of the character at text[at] and returns the bytes it took.
  static std::size_t AppendFolded(std::string_view text, std::size_t at, std::string& out) {
    // `at` must lie inside the text, or 0 is returned and a caller's loop would not advance. Bytes
    // taken and bytes appended can differ: U+1E9E takes three and appends "ss".
    Folding one(text.substr(at));
    one.FoldNextCharacter();
    out.append(reinterpret_cast<const char*>(one.bytes_.data()), one.held_);
    return one.at_;
  }

 private:
  bool FoldNextCharacter() {
    if (at_ == text_.size()) return false;
    used_ = 0;
    held_ = 0;
    const auto lead = static_cast<unsigned char>(text_[at_]);
    char32_t c = 0;
    // Zero stands for both ASCII and invalid bytes; either way exactly one byte is consumed below.
    const std::size_t length = lead < 0x80 ? 0 : Decode(text_, at_, c);
    if (length == 0) {
      bytes_[held_++] = lead < 0x80 ? FoldAscii(lead) : lead;
      ++at_;
      return true;
    }
    at_ += length;
    // Full case folding maps one character to at most three.
    std::array<utf8proc_int32_t, 4> folded{};
    int last = 0;
    const utf8proc_ssize_t count = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(c), folded.data(), folded.size(), UTF8PROC_CASEFOLD, &last);
    // On an error, or a result that does not fit, the character is kept unfolded, so a step still
    // yields bytes for Next to read.
    if (count <= 0 || count > static_cast<utf8proc_ssize_t>(folded.size())) {
      folded[0] = static_cast<utf8proc_int32_t>(c);
      held_ = static_cast<std::size_t>(utf8proc_encode_char(folded[0], bytes_.data()));
      return true;
    }
    // held_ grows with each part, so the next one is written right behind it.
    for (utf8proc_ssize_t k = 0; k < count; ++k)
      held_ += static_cast<std::size_t>(utf8proc_encode_char(folded[k], bytes_.data() + held_));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  // Room for the four entries of `folded` at up to four UTF-8 bytes each.
  std::array<utf8proc_uint8_t, 16> bytes_{};
  std::size_t held_ = 0;
  std::size_t used_ = 0;
};

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  std::array<utf8proc_uint8_t, 4> bytes{};
  const utf8proc_ssize_t length =
      utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes.data());
  out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length));
}

std::u16string ToWide(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: a sequence of one to three bytes gives one unit, four bytes give
  // two, and an invalid byte gives one.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead < 0x80) {
      c = lead;
    } else if ((length = Decode(text, i, c)) == 0) {
      // Only one byte is skipped, so decoding picks up again at the next byte; FF FE gives two
      // replacements.
      c = kReplacement;
      length = 1;
    }
    i += length;
    if (c >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 gives v = 0xF600, then D83D and DE00.
      const char32_t v = c - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ToNarrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The size test must come before text[i + 1] is read. A surrogate without its partner falls to
    // the next branch and is replaced.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Undoes the split in ToWide: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string CutWide(std::u16string_view text, std::size_t count) {
  if (text.size() <= count) return std::u16string(text);
  std::size_t n = count;
  // `count` is in UTF-16 units. A high surrogate at the end would lose its partner, so it goes
  // too: "a" plus U+1F600, cut to 2, gives "a".
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return std::u16string(text.substr(0, n));
}

std::string_view UpToNul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::string CutBytes(std::string_view text, std::size_t bytes) {
  // Text after a NUL is dropped even when it would fit the limit.
  text = UpToNul(text);
  if (text.size() <= bytes) return std::string(text);
  // text[n] is the first byte left out; a continuation byte there means the cut splits a
  // character. "aé" (61 C3 A9) cut to 2 steps back to 1 and gives "a".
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
    // Cuts where the first surplus character starts: "éab" with count 2 stops at byte 3 and gives
    // "éa". The view points into the caller's text.
    if (kept == count) return text.substr(0, i);
    ++kept;
  }
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Texts that SameText calls equal fold to the same string, so the result can serve as a map key.
std::string FoldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(FoldAscii(c));
      ++i;
    } else {
      i += Folding::AppendFolded(text, i, out);
    }
  }
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  Folding x(a);
  Folding y(b);
  for (;;) {
    unsigned char p = 0;
    unsigned char q = 0;
    const bool more = x.Next(p);
    // Both sides advance in step, and the text that ends first sorts first: "ab" against "ABC"
    // gives -1.
    if (more != y.Next(q)) return more ? 1 : -1;
    if (!more) return 0;
    if (p != q) return p < q ? -1 : 1;
  }
}

bool SameText(std::string_view a, std::string_view b) {
  // Identical bytes need no folding.
  return a == b || CompareText(a, b) == 0;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  Folding x(text);
  Folding p(prefix);
  unsigned char wanted = 0;
  // Matches folded bytes, so "Straße" starts with "STRASS". An empty prefix matches any text.
  while (p.Next(wanted)) {
    unsigned char got = 0;
    if (!x.Next(got) || got != wanted) return false;
  }
  return true;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // vsnprintf uses up its argument list, so the measuring pass works on a copy and `args` stays
  // fresh for the writing pass.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A formatting error (negative size) gives an empty string, as does an empty result.
  if (size > 0) {
    // The extra byte holds the closing NUL, which assign leaves out: "%d" with 42 needs 3 bytes
    // and returns 2.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(args);
  return out;
}

}  // namespace platform
