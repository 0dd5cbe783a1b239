// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ConnectionString.h"

#include <filesystem>

#include "engine/Value.h"
#include "platform/Text.h"

namespace engine {
namespace {

// Reads a "key=value;key=value" text into an ordered list of pairs, writes such a list back as
// text, and resolves a data source path against a folder. Parse walks the text with one index, and
// a round of its outer loop either skips a separator or consumes one whole pair. Get and Set
// search the list from the front, and Text writes it in stored order, quoting the values that
// Parse would otherwise read differently.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Quoted(std::string_view name) {
  std::string quoted = "'";
  quoted += name;
  quoted += '\'';
  return quoted;
}

[[noreturn]] void Invalid(const std::string& why) {
  throw Error("Invalid connection string: " + why);
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString result;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    if (IsBlank(text[pos]) || text[pos] == ';') {
      ++pos;
      continue;
    }
    // The key runs to the first '=' or ';', so quotes have no special meaning inside it.
    const std::size_t keyStart = pos;
    while (pos < n && text[pos] != '=' && text[pos] != ';') ++pos;
    const std::string_view key = platform::TrimBlanks(text.substr(keyStart, pos - keyStart));
    if (pos == n || text[pos] == ';') Invalid(Quoted(key) + " has no '='");
    if (key.empty()) Invalid("a value has no name before '='");
    ++pos;
    while (pos < n && IsBlank(text[pos])) ++pos;
    std::string value;
    // Only a quote in first place opens a quoted value; in a=b'c the apostrophe is ordinary text.
    if (pos < n && (text[pos] == '\'' || text[pos] == '"')) {
      // A quoted value; the quote doubled inside it stands for one quote.
      const char quote = text[pos++];
      bool closed = false;
      while (pos < n) {
        if (text[pos] != quote) {
          value.push_back(text[pos++]);
          continue;
        }
        if (pos + 1 < n && text[pos + 1] == quote) {
          value.push_back(quote);
          pos += 2;
          continue;
        }
        ++pos;
        closed = true;
        break;
      }
      if (!closed) Invalid("the value of " + Quoted(key) + " has no closing quote");
      while (pos < n && IsBlank(text[pos])) ++pos;
      if (pos < n && text[pos] != ';')
        Invalid("unexpected text after the quoted value of " + Quoted(key));
    } else {
      const std::size_t valueStart = pos;
      while (pos < n && text[pos] != ';') ++pos;
      value = std::string(platform::TrimBlanks(text.substr(valueStart, pos - valueStart)));
    }
    // A repeated key is kept as a further pair; Get and Set then see only the first one.
    result.pairs_.emplace_back(std::string(key), std::move(value));
  }
  return result;
}

std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  for (const auto& [name, value] : pairs_) {
    if (platform::SameText(name, key)) return value;
  }
  return std::nullopt;
}

void ConnectionString::Set(std::string_view key, std::string value) {
  for (auto& [name, old] : pairs_) {
    if (platform::SameText(name, key)) {
      old = std::move(value);
      return;
    }
  }
  pairs_.emplace_back(std::string(key), std::move(value));
}

std::string ConnectionString::Text() const {
  std::string text;
  for (const auto& [name, value] : pairs_) {
    if (!text.empty()) text += ';';
    text += name;
    text += '=';
    // Quotes are needed for a ';', which would end the value, for a quote mark, and for blanks at
    // either end, which Parse would trim.
    const bool plain = value.find_first_of(";'\"") == std::string::npos &&
                       (value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
    if (plain) {
      text += value;
      continue;
    }
    text += '"';
    for (char c : value) {
      // The value a"b is written as "a""b"; an apostrophe needs no doubling between double quotes.
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::string ResolveDataSource(std::string_view dataSource, std::string_view workingDirectory) {
  std::string portable(dataSource);
  // Only '/' separates folders for std::filesystem on POSIX: with /srv as working directory,
  // data\a.db becomes /srv/data/a.db.
  for (char& c : portable) {
    if (c == '\\') c = '/';
  }
  const std::filesystem::path path(portable);
  // lexically_normal works on the text alone, so ".." is folded without looking at symbolic links.
  if (path.is_absolute() || workingDirectory.empty()) return path.lexically_normal().string();
  return (std::filesystem::path(workingDirectory) / path).lexically_normal().string();
}

}  // namespace engine
