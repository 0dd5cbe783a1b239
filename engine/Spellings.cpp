// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Spellings_p.h"

#include <array>

#include "platform/Text.h"

namespace engine::detail {
namespace {

// Every character that folds as an ASCII character does, spelled in UTF-8, that character
// first. Text folds one character at a time, so the texts that fold as an ASCII text are
// exactly those spelled from these.
const std::array<std::vector<std::string>, 128>& AsciiSpellings() {
  static const std::array<std::vector<std::string>, 128> table = [] {
    std::array<std::vector<std::string>, 128> spellings;
    std::array<std::string, 128> folded;
    for (int c = 0; c < 128; ++c)
      folded[c] = platform::FoldCase(std::string(1, static_cast<char>(c)));
    for (int c = 0; c < 128; ++c) {
      spellings[c].emplace_back(1, static_cast<char>(c));
      for (int d = 0; d < 128; ++d)
        if (d != c && folded[d] == folded[c]) spellings[c].emplace_back(1, static_cast<char>(d));
    }
    for (char32_t code = 0x80; code < 0x10000; ++code) {
      if (code >= 0xD800 && code < 0xE000) continue;
      std::string text;
      platform::AppendUtf8(text, code);
      const std::string fold = platform::FoldCase(text);
      if (fold.size() != 1) continue;
      for (int c = 0; c < 128; ++c)
        if (folded[c] == fold) spellings[c].push_back(text);
    }
    return spellings;
  }();
  return table;
}

// Every text that folds as the ASCII text `key` does; nothing when `key` is not ASCII or has
// more than `limit` of them.
}  // namespace

std::optional<std::vector<std::string>> Spellings(std::string_view key, std::size_t limit) {
  std::vector<std::string> texts{std::string()};
  for (const char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    const std::vector<std::string>& options = AsciiSpellings()[static_cast<unsigned char>(c)];
    if (texts.size() * options.size() > limit) return std::nullopt;
    std::vector<std::string> longer;
    longer.reserve(texts.size() * options.size());
    for (const std::string& text : texts)
      for (const std::string& option : options) longer.push_back(text + option);
    texts = std::move(longer);
  }
  return texts;
}

}  // namespace engine::detail
