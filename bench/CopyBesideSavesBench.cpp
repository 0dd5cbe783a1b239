// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// How long the user's own save of a sale waits while the lookups' copy of the product table is
// read on another connection, in both journal modes. Usage: copy_beside_saves_bench DB2_MDB.
// The file is copied into a scratch folder first (once per journal mode), so the benchmark
// database is never written. Peers from the same run: the same saves with no read, and while
// the whole table is copied in one read transaction (one statement), as before the copy was
// read in short ones. Prints "BENCH ..." lines; nothing is asserted.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Connection.h"
#include "engine/Recordset.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string ConnectionString(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

// Saves the first sale again and again, 20 ms apart (a till saves far less often), while
// `busy` (and at least `least` times); prints the longest and the median wait.
void Saves(const char* what, engine::Recordset& sales, const std::atomic<bool>& busy,
           std::size_t least) {
  std::vector<double> waits;
  int n = 0;
  while (busy || waits.size() < least) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const engine::Row row = sales.First(1).front();
    const Clock::time_point start = Clock::now();
    sales.Update(row, {{2, std::int64_t{++n % 1000}}});
    waits.push_back(MsSince(start));
  }
  std::sort(waits.begin(), waits.end());
  std::printf("BENCH %s: %zu saves, longest wait %.1f ms, median %.1f ms\n", what, waits.size(),
              waits.back(), waits[waits.size() / 2]);
}

// Reads the table on a worker thread with `read` while saves are made here.
void SavesBeside(const char* what, engine::Recordset& sales, const std::function<void()>& read) {
  std::atomic<bool> busy{true};
  double readMs = 0;
  std::thread worker([&] {
    const Clock::time_point start = Clock::now();
    read();
    readMs = MsSince(start);
    busy = false;
  });
  Saves(what, sales, busy, 1);
  worker.join();
  std::printf("BENCH %s: the read took %.0f ms\n", what, readMs);
}

void Run(const std::string& source, const char* journal) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "sales-copy-beside-saves";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "db2.mdb").string();
  std::filesystem::remove(path);
  std::filesystem::copy_file(source, path);
  {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, (std::string("PRAGMA journal_mode = ") + journal).c_str(), nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
  }
  std::printf("BENCH journal mode %s\n", journal);
  auto own = engine::Connection::Open(ConnectionString(path));
  auto sales = own->Execute("Select * from Sale110");
  std::atomic<bool> idle{false};
  Saves("no read", *sales, idle, 50);
  const auto reader = [&] {
    return engine::Connection::Open("Mode=Read;" + ConnectionString(path));
  };
  SavesBeside("beside the copy in short read transactions", *sales, [&] {
    auto connection = reader();
    auto products = connection->Execute("Select * from product100");
    auto read = products->BeginCopy({0, 3, 7});
    read->Finish({});
    std::printf("BENCH the copy was read again %zu times\n", read->Restarts());
  });
  SavesBeside("beside the whole table copied in one read transaction", *sales, [&] {
    auto connection = reader();
    connection->Execute("Select * from product100")->OpenClone();
  });
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: copy_beside_saves_bench DB2_MDB\n");
    return 2;
  }
  Run(argv[1], "DELETE");
  Run(argv[1], "WAL");
  return 0;
}
