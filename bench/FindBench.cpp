// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find's keystroke: the sale whose product number begins with a typed text, from a sale
// in the middle of the table on, through the engine as the find bar asks it (Recordset::
// FindPrefixIndexed on the finder's own connection), and the same search by reading the rows
// (Recordset::FindPrefix, what runs beside the window without an index or for a short text).
// Beside them, in the same run, the floor: the indexed statement run straight through SQLite,
// min(rowid) in the range of each letter-case spelling of the prefix.
//   find_bench DATABASE PREFIX
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/Recordset.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <typename Run>
double Median(int runs, Run run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The spellings of an ASCII prefix: each letter in both cases.
std::vector<std::string> Spellings(const std::string& prefix) {
  std::vector<std::string> all = {""};
  for (char c : prefix) {
    std::vector<std::string> next;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& s : all) {
      next.push_back(s + lower);
      if (upper != lower) next.push_back(s + upper);
    }
    all = std::move(next);
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: find_bench DATABASE PREFIX\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string prefix = argv[2];
  auto connection =
      engine::Connection::Open("Provider=Microsoft.Jet.OLEDB.4.0;Mode=Read;Data Source=" + path);
  auto cursor = connection->Execute("Select * from Sale110");
  std::size_t column = 0;
  while (cursor->Columns()[column].name != "product_no") ++column;
  const engine::Bookmark last = cursor->Last(1).front().bookmark;
  const engine::Bookmark middle = last / 2;
  engine::Recordset::PrefixSearch search;
  search.column = column;
  search.prefix = prefix;
  search.from = middle;

  std::optional<std::optional<engine::Bookmark>> indexed;
  const double indexedMs = Median(21, [&] { indexed = cursor->FindPrefixIndexed(search); });
  std::optional<engine::Bookmark> scanned;
  const double scanMs = Median(3, [&] { scanned = cursor->FindPrefix(search, {}); });

  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const std::vector<std::string> spellings = Spellings(prefix);
  // The statement as written, and with the rowid term kept from choosing the plan (+rowid),
  // so that SQLite reads the index's range instead of the table from the current rowid on.
  const auto floorOf = [&](const char* sql, std::int64_t& floorFound) {
    sqlite3_stmt* floor = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &floor, nullptr);
    const double ms = Median(11, [&] {
      floorFound = 0;
      for (const std::string& s : spellings) {
        std::string past = s;
        past.back() = static_cast<char>(past.back() + 1);
        sqlite3_bind_text(floor, 1, s.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(floor, 2, past.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(floor, 3, middle);
        if (sqlite3_step(floor) == SQLITE_ROW && sqlite3_column_type(floor, 0) != SQLITE_NULL) {
          const std::int64_t found = sqlite3_column_int64(floor, 0);
          if (floorFound == 0 || found < floorFound) floorFound = found;
        }
        sqlite3_reset(floor);
      }
    });
    sqlite3_finalize(floor);
    return ms;
  };
  std::int64_t floorFound = 0;
  std::int64_t rangeFound = 0;
  const double floorMs = floorOf(
      "SELECT min(rowid) FROM Sale110 WHERE product_no >= ?1 AND product_no < ?2 AND rowid > ?3",
      floorFound);
  const double rangeMs = floorOf(
      "SELECT min(rowid) FROM Sale110 WHERE product_no >= ?1 AND product_no < ?2 AND +rowid > ?3",
      rangeFound);
  sqlite3_close(db);

  std::printf(
      "BENCH find %s prefix=%s from=%lld: index %s %.3f ms (found %lld) | read %.3f ms "
      "(found %lld) | floor sqlite3 %zu spellings %.3f ms (found %lld) | with +rowid %.3f ms\n",
      path.c_str(), prefix.c_str(), static_cast<long long>(middle),
      indexed ? "answered" : "cannot answer", indexedMs,
      indexed && *indexed ? static_cast<long long>(**indexed) : -1LL, scanMs,
      scanned ? static_cast<long long>(*scanned) : -1LL, spellings.size(), floorMs,
      static_cast<long long>(floorFound), rangeMs);
  return 0;
}
