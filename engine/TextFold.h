// Letter-case folding for comparing text without regard to case, independent of any locale
// or widget library. Text is UTF-8; bytes that are not valid UTF-8 are kept and compared as
// they are. Folded: ASCII, Latin-1, Latin Extended-A, Latin Extended Additional, Greek,
// Cyrillic (with its supplement) and the fullwidth Latin letters; final sigma folds to sigma.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The folded (lower-case) form of `text`.
std::string FoldText(std::string_view text);
// <0, 0, >0 as FoldText(a).compare(FoldText(b)), without building both strings when the
// texts are ASCII.
int CompareFolded(std::string_view a, std::string_view b);
// True when FoldText(text) begins with FoldText(prefix).
bool StartsWithFolded(std::string_view text, std::string_view prefix);
// Appends the UTF-8 form of the code point `c` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine
