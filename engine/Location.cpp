// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <array>
#include <cctype>

#include "engine/ConnectionString.h"

namespace engine {
namespace {

// The keywords a key=value location may begin with (the client library's own).
constexpr std::array<std::string_view, 14> kKeywords = {
    "host",
    "hostaddr",
    "port",
    "dbname",
    "user",
    "service",
    "sslmode",
    "options",
    "passfile",
    "sslcert",
    "target_session_attrs",
    "connect_timeout",
    "sslrootcert",
    "application_name",
};

bool BeginsWithKeyword(std::string_view location) {
  std::size_t start = 0;
  while (start < location.size() && location[start] == ' ') ++start;
  std::size_t end = start;
  while (end < location.size() &&
         (std::isalnum(static_cast<unsigned char>(location[end])) || location[end] == '_'))
    ++end;
  std::size_t equals = end;
  while (equals < location.size() && location[equals] == ' ') ++equals;
  if (equals >= location.size() || location[equals] != '=') return false;
  const std::string_view word = location.substr(start, end - start);
  for (std::string_view keyword : kKeywords) {
    if (word == keyword) return true;
  }
  return false;
}

// A connection string value in double quotes, inner quotes doubled.
std::string Quoted(std::string_view value) {
  std::string quoted = "\"";
  for (char c : value) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

}  // namespace

bool IsServerLocation(std::string_view location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0 ||
         BeginsWithKeyword(location);
}

std::string ConnectionStringForLocation(std::string_view location) {
  if (IsServerLocation(location)) return "Provider=PostgreSQL;Data Source=" + Quoted(location);
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Quoted(location) +
         ";Persist Security Info=False";
}

}  // namespace engine
