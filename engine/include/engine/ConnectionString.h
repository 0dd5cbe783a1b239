// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The connection string: "Key=Value;Key='Value';..." with keys compared without regard to
// letter case and values optionally in single or double quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ConnectionString {
 public:
  // Parses `text`. Empty parts are skipped; a part without '=' is an error (engine::Error),
  // as is an unterminated quote. Later keys do not replace earlier ones; Get finds the first.
  static ConnectionString Parse(std::string_view text);

  // The value of `key` (letter case ignored), or nothing.
  std::optional<std::string> Get(std::string_view key) const;
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

  // Gives `key` the value `value`: the first pair of that key (letter case ignored) takes it,
  // or a pair is added at the end.
  void Set(std::string_view key, std::string value);
  // The pairs as text, "Key=Value;Key=Value", a value in double quotes where it needs them (a
  // ';', a quote, blanks at either end); parsing the text gives the same pairs.
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Turns a data source such as ".\db2.mdb" into a path for this platform: '\' becomes '/'; a
// relative path is resolved against `workingDirectory`.
std::string ResolveDataSource(std::string_view dataSource, std::string_view workingDirectory);

// Whether `location` names a database server rather than a file: it begins (blanks around it
// aside) with postgresql:// or postgres:// in any letter case, or with a setting "keyword="
// that the server's client library reads (password= and sslpassword= among them).
bool IsServerLocation(std::string_view location);
// A server's location as the client library reads it: without the blanks around it, its
// scheme in small letters.
std::string ServerLocation(std::string_view location);

// The connection string that opens `location` (a file path or a server location): the
// PostgreSQL provider for a server, the file provider for a path.
std::string ConnectionStringForLocation(std::string_view location);

}  // namespace engine
