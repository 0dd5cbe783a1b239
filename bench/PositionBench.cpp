// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The record position: the count and samples read beside the window at open
// (Recordset::SampleRows, one bookmark every data::RecordPosition::kSampledEvery rows) and the
// number of a sale at each move, counted from the nearest sample (Recordset::RowsBetween), as
// the status line asks them on its own connection. The sales are 101 spread evenly over the
// table; each is numbered once per run, the median of 5 runs given. Beside it the floor, in
// the same run: SQLite's own statement `select count(*) from Sale110 where rowid <= N` for the
// same sales.
//   position_bench DATABASE
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "data/RecordPosition.h"
#include "engine/Connection.h"
#include "engine/Recordset.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
  double median = 0;
  double worst = 0;
};

Spread Of(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: position_bench DATABASE\n");
    return 2;
  }
  const std::string path = argv[1];
  auto connection =
      engine::Connection::Open("Provider=Microsoft.Jet.OLEDB.4.0;Mode=Read;Data Source=" + path);
  auto cursor = connection->Execute("Select * from Sale110");
  const auto sampleStart = Clock::now();
  const auto samples = cursor->SampleRows(data::RecordPosition::kSampledEvery);
  const double sampleMs = Milliseconds(Clock::now() - sampleStart);
  if (!samples || samples->count == 0) {
    std::fprintf(stderr, "no rows sampled\n");
    return 1;
  }
  const double sampleKb =
      static_cast<double>(samples->bookmarks.capacity() * sizeof(engine::Bookmark)) / 1024.0;
  const engine::Bookmark last = cursor->Last(1).front().bookmark;
  std::vector<engine::Bookmark> sales;
  for (int i = 0; i <= 100; ++i) sales.push_back(1 + (last - 1) * i / 100);

  std::vector<double> moves;
  std::vector<std::uint64_t> numbers(sales.size());
  for (int run = 0; run < 5; ++run)
    for (std::size_t i = 0; i < sales.size(); ++i) {
      const auto start = Clock::now();
      const auto next =
          std::upper_bound(samples->bookmarks.begin(), samples->bookmarks.end(), sales[i]);
      const auto index = static_cast<std::uint64_t>(next - samples->bookmarks.begin() - 1);
      const auto within =
          cursor->RowsBetween(*(next - 1), sales[i], data::RecordPosition::kCountedStretch);
      numbers[i] = within ? index * samples->every + *within + 1 : 0;
      moves.push_back(Milliseconds(Clock::now() - start));
    }

  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* floor = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM Sale110 WHERE rowid <= ?1", -1, &floor, nullptr);
  std::vector<double> floors;
  std::size_t disagree = 0;
  for (int run = 0; run < 5; ++run)
    for (std::size_t i = 0; i < sales.size(); ++i) {
      const auto start = Clock::now();
      sqlite3_bind_int64(floor, 1, sales[i]);
      sqlite3_step(floor);
      const auto counted = static_cast<std::uint64_t>(sqlite3_column_int64(floor, 0));
      sqlite3_reset(floor);
      floors.push_back(Milliseconds(Clock::now() - start));
      if (counted != numbers[i]) ++disagree;
    }
  sqlite3_finalize(floor);
  sqlite3_close(db);

  const Spread move = Of(moves);
  const Spread floorSpread = Of(floors);
  std::printf(
      "BENCH position %s rows=%llu: samples %zu (%.1f kB) read in %.0f ms | move median %.3f ms "
      "worst %.3f ms | floor sqlite3 count rowid<=N median %.3f ms worst %.3f ms | numbers "
      "differing from the floor: %zu\n",
      path.c_str(), static_cast<unsigned long long>(samples->count), samples->bookmarks.size(),
      sampleKb, sampleMs, move.median, move.worst, floorSpread.median, floorSpread.worst, disagree);
  return 0;
}
