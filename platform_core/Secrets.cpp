// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Secrets.h"

#include <array>
#include <cctype>

namespace platform {
namespace {

bool IsWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool SameLetters(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// Where the value of a setting starting at `at` ends: a quoted value (either quote, backslash
// escapes as the client library reads them) at its closing quote, else at a blank, a
// separator of a URI's query or of a connection string, or a quote.
std::size_t ValueEnd(std::string_view text, std::size_t at) {
  if (at < text.size() && (text[at] == '\'' || text[at] == '"')) {
    const char quote = text[at];
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != quote) i += text[i] == '\\' ? 2 : 1;
    return std::min(text.size(), i + 1);
  }
  std::size_t i = at;
  while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
         std::string_view("&;'\"").find(text[i]) == std::string_view::npos)
    ++i;
  return i;
}

// The keys whose value is a secret, as the client library spells them (letter case ignored).
constexpr std::array<std::string_view, 2> kSecretKeys = {"sslpassword", "password"};

}  // namespace

std::string WithoutSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A URI's user part: "scheme://user:password@host"; its password ends at the last '@'
    // before the host (a password may hold '@' written as %40, or, loosely, as itself).
    if (text.compare(i, 3, "://") == 0) {
      out.append("://");
      i += 3;
      std::size_t end = i;
      std::size_t at = std::string_view::npos;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
             std::string_view("/?#'\"").find(text[end]) == std::string_view::npos) {
        if (text[end] == '@') at = end;
        ++end;
      }
      if (at != std::string_view::npos) {
        const std::size_t colon = text.find(':', i);
        if (colon < at) {
          out.append(text.substr(i, colon + 1 - i));
          out.append(kHiddenSecret);
          i = at;
        }
      }
      continue;
    }
    // A setting "password = value", not part of a longer word.
    bool hidden = false;
    if (i == 0 || !IsWordCharacter(text[i - 1])) {
      for (std::string_view key : kSecretKeys) {
        if (!SameLetters(text, i, key)) continue;
        std::size_t j = i + key.size();
        if (j < text.size() && IsWordCharacter(text[j])) continue;
        while (j < text.size() && text[j] == ' ') ++j;
        if (j >= text.size() || text[j] != '=') continue;
        ++j;
        while (j < text.size() && text[j] == ' ') ++j;
        out.append(text.substr(i, j - i));
        out.append(kHiddenSecret);
        i = ValueEnd(text, j);
        hidden = true;
        break;
      }
    }
    if (!hidden) out.push_back(text[i++]);
  }
  return out;
}

}  // namespace platform
