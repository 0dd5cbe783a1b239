// Text conversions, in one place. The system's 8-bit code page is UTF-8 (std::string);
// wide text is UTF-16 (std::u16string). Cuts never leave half a character behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16. Invalid bytes become U+FFFD (the code page's default character).
std::u16string ToWide(std::string_view text);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string ToNarrow(std::u16string_view text);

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

// Lower-case form used to compare names and keys without regard to letter case. ASCII
// letters and the letters of Unicode's basic case mapping for the BMP are folded.
std::string FoldCase(std::string_view text);
// True when a and b are equal without regard to letter case.
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, without regard to letter case.
int CompareText(std::string_view a, std::string_view b);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
