// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's one text module: every conversion between UTF-8 and UTF-16 and every
// comparison of texts without regard to letter case goes through here, whichever layer makes
// it (engine, data, ui, platform), so that a key typed into a list, a name in the design and a
// product number in the file are matched the same way everywhere. It has no Qt; the Unicode
// tables come from utf8proc.
//
// Narrow text is UTF-8 (std::string); wide text is UTF-16 (std::u16string). Cuts never leave
// half a character behind.
//
// Letter case: texts are compared by Unicode's default full case folding, the same in every
// locale. "ß", "ẞ", "ss" and "SS" are one text; "Σ", "σ" and the final "ς" are one letter;
// full-width "Ａ" folds to "ａ" (not to "a": no compatibility mapping). The Turkish letters
// keep their default folding: "I" folds to "i", "İ" to "i" followed by a combining dot above,
// and the dotless "ı" stays itself, so typing "i" finds "İzmir" but not "ılık". No
// normalisation is applied: a letter stored decomposed differs from the same letter stored
// precomposed. Bytes that are not valid UTF-8 are kept as they are and compared as bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16. Invalid bytes become U+FFFD (the code page's default character).
std::u16string ToWide(std::string_view text);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string ToNarrow(std::u16string_view text);
// Appends the UTF-8 form of the code point `c` (at most U+10FFFF, not a surrogate) to `out`.
void AppendUtf8(std::string& out, char32_t c);

// The first `count` UTF-16 code units of `text`; a surrogate pair is never split (the cut
// moves one unit earlier instead).
std::u16string CutWide(std::u16string_view text, std::size_t count);
// The text up to its first NUL byte, then at most `bytes` bytes, moved earlier so that no
// UTF-8 sequence is split.
std::string CutBytes(std::string_view text, std::size_t bytes);
// The text up to (not including) its first NUL character.
std::string_view UpToNul(std::string_view text);
// The first `count` characters (code points) of UTF-8 `text`, never part of one; reads no
// further into the text than it keeps, so a view of a huge text costs only what it shows.
std::string_view FirstCharacters(std::string_view text, std::size_t count);
// `text` without the blanks (space, tab, carriage return, line feed) at either end.
std::string_view TrimBlanks(std::string_view text);

// The case-folded form of `text` (see the file comment). Two texts are equal without regard
// to letter case exactly when their folded forms are equal, and CompareText orders them as
// their folded forms compare byte by byte.
std::string FoldCase(std::string_view text);
// <0, 0, >0 as FoldCase(a).compare(FoldCase(b)), folding only as far as the first difference.
int CompareText(std::string_view a, std::string_view b);
// True when a and b are equal without regard to letter case.
bool SameText(std::string_view a, std::string_view b);
// True when FoldCase(text) begins with FoldCase(prefix); folds no more of `text` than the
// prefix needs.
bool StartsWithText(std::string_view text, std::string_view prefix);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
