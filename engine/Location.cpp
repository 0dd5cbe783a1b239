// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ConnectionString.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace engine {
namespace {

// Whether `word` is a setting the server's client library reads (host, dbname, password,
// sslmode, ...): its own list, so a location may begin with any of them.
bool IsClientKeyword(std::string_view word) {
  static const std::vector<std::string> keywords = [] {
    std::vector<std::string> names;
    PQconninfoOption* defaults = PQconndefaults();
    for (const PQconninfoOption* o = defaults; o && o->keyword; ++o) names.emplace_back(o->keyword);
    if (defaults) PQconninfoFree(defaults);
    return names;
  }();
  return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
}

bool BeginsWithKeyword(std::string_view location) {
  std::size_t end = 0;
  while (end < location.size() &&
         (std::isalnum(static_cast<unsigned char>(location[end])) || location[end] == '_'))
    ++end;
  std::size_t equals = end;
  while (equals < location.size() && location[equals] == ' ') ++equals;
  if (equals >= location.size() || location[equals] != '=') return false;
  return IsClientKeyword(location.substr(0, end));
}

bool BeginsWithScheme(std::string_view location) {
  for (std::string_view scheme :
       {std::string_view("postgresql://"), std::string_view("postgres://")}) {
    if (location.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), location.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
      return true;
  }
  return false;
}

// `location` without the blanks around it, which a location pasted or quoted may carry.
std::string_view Trimmed(std::string_view location) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!location.empty() && blank(location.front())) location.remove_prefix(1);
  while (!location.empty() && blank(location.back())) location.remove_suffix(1);
  return location;
}

// A connection string value in double quotes, inner quotes doubled.
std::string Quoted(std::string_view value) {
  // The value a"b becomes "a""b"; doubling keeps an inner quote from ending the value early.
  std::string quoted = "\"";
  for (char c : value) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

}  // namespace

std::string ServerLocation(std::string_view location) {
  std::string server(Trimmed(location));
  // The client library reads the scheme in small letters only.
  if (BeginsWithScheme(server)) {
    const std::size_t end = server.find("://");
    for (std::size_t i = 0; i < end; ++i)
      server[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(server[i])));
  }
  return server;
}

bool IsServerLocation(std::string_view location) {
  const std::string_view trimmed = Trimmed(location);
  return BeginsWithScheme(trimmed) || BeginsWithKeyword(trimmed);
}

std::string ConnectionStringForLocation(std::string_view location) {
  if (IsServerLocation(location))
    return "Provider=PostgreSQL;Data Source=" + Quoted(ServerLocation(location));
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Quoted(location) +
         ";Persist Security Info=False";
}

}  // namespace engine
