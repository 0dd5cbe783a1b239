// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// sales_till_load: many tills saving to one server at once, each through the program's own
// data layer (the main window's connection, datasets, fields and lookups built in code, over
// the real providers; no widgets), and afterwards a check that every save a till was told had
// been made is on the server exactly once.
//
//   sales_till_load --database LOCATION --tills N --seconds S [--log FILE]
//
// Each simulated till makes a stream of new sales and edits, as a cashier does: a new sale
// (Append, three fields, Post), then a correction of its quantity (Edit, one field, Post).
// Before each save is sent its key is logged (the sale's tag, kept in its etc column, and the
// version of the quantity the save writes), in memory and, with --log, in FILE. A save that
// fails is made again after a pause, as a cashier presses again, until it is acknowledged; the
// data layer connects anew and settles a save whose outcome was unknown exactly once. After S
// seconds no new sale is begun; a save under way is still made (for at most 60 seconds more).
// A failure before the save is sent (while the row is begun, when a read cannot reach the
// server) gives that sale up, unsent, and the till starts afresh.
// Then a connection of its own reads every sale of this run back and compares it with the log.
//
// The last line is:
//   LOAD tills=N saves=... acknowledged=... found=... lost=... doubled=... p50_ms=... p99_ms=...
//   errors=...
// saves: saves sent; acknowledged: saves the data layer reported made; found: acknowledged
// saves whose row is on the server once, holding what was saved; lost: acknowledged saves not
// found so; doubled: sales found more than once; p50_ms, p99_ms: the time of each acknowledged
// save's last attempt; errors: attempts that failed (and were made again; the last one's
// message goes to standard error). The exit code is 0 when saves were acknowledged and none
// was lost or doubled.
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/ConnectionString.h"
#include "platform/ComRuntime.h"
#include "tests/support/SalesComponents.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRetryPause = std::chrono::milliseconds(200);
constexpr auto kFinishing = std::chrono::seconds(60);

struct Options {
  std::string database;
  int tills = 0;
  int seconds = 0;
  std::string log;
};

// One save as logged before it was sent: the sale's tag and the quantity it writes.
struct Logged {
  std::string tag;
  int quantity = 0;
  bool acknowledged = false;
};

class Log {
 public:
  explicit Log(const std::string& file) {
    if (!file.empty()) out_.open(file);
  }
  // Returns the index of the entry.
  std::size_t Before(const std::string& tag, int quantity) {
    const std::lock_guard<std::mutex> hold(lock_);
    entries_.push_back({tag, quantity, false});
    if (out_) out_ << "send " << tag << " quantity=" << quantity << '\n' << std::flush;
    return entries_.size() - 1;
  }
  void Acknowledged(std::size_t entry, double milliseconds) {
    const std::lock_guard<std::mutex> hold(lock_);
    entries_[entry].acknowledged = true;
    times_.push_back(milliseconds);
    if (out_) out_ << "made " << entries_[entry].tag << '\n' << std::flush;
  }
  void Failed(const std::exception& error) {
    ++errors_;
    const std::lock_guard<std::mutex> hold(lock_);
    lastFailure_ = error.what();
  }
  std::string LastFailure() {
    const std::lock_guard<std::mutex> hold(lock_);
    return lastFailure_;
  }

  std::vector<Logged> entries_;
  std::vector<double> times_;
  std::atomic<long> errors_{0};

 private:
  std::mutex lock_;
  std::ofstream out_;
  std::string lastFailure_;
};

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--database") {
      options.database = value;
    } else if (name == "--tills") {
      options.tills = std::stoi(value);
    } else if (name == "--seconds") {
      options.seconds = std::stoi(value);
    } else if (name == "--log") {
      options.log = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options.database.empty() && options.tills > 0 && options.seconds > 0;
}

// A random word that tells this run's sales from every other run's.
std::string RunName() {
  std::random_device source;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  std::string name;
  for (int i = 0; i < 8; ++i) name.push_back(kLetters[source() % 26]);
  return name;
}

class Till {
 public:
  Till(const Options& options, const std::string& run, int number, Clock::time_point end, Log& log)
      : options_(options), run_(run), number_(number), end_(end), log_(log) {}

  void Run() {
    platform::CoInitialize();
    for (int sale = 1; Clock::now() < end_; ++sale) {
      if (!Open()) return;
      const std::string tag =
          "load " + run_ + " " + std::to_string(number_) + " " + std::to_string(sale);
      const bool made = Save(tag, 1, [&] {
        sales_->sales->Append();
        sales_->saleNo->SetAsString(std::string(1, 'T')
                                        .append(std::to_string(number_))
                                        .append("-")
                                        .append(std::to_string(sale)));
        sales_->productNo->SetAsString(std::string("P-0").append(std::to_string(sale % 3 + 1)));
        sales_->productNum->SetAsString("1");
        sales_->etc->SetAsString(tag);
      });
      if (!made || Clock::now() >= end_) continue;
      Save(tag, 2, [&] {
        sales_->sales->Edit();
        sales_->productNum->SetAsString("2");
      });
    }
  }

 private:
  // Builds the data components and opens them, again and again while the server cannot be
  // reached, until the run ends.
  bool Open() {
    while (!sales_) {
      try {
        sales_ = std::make_unique<testsupport::SalesComponents>(
            engine::ConnectionStringForLocation(options_.database),
            testsupport::SalesComponents::Opening::Raised);
      } catch (const std::exception& error) {
        sales_.reset();
        log_.Failed(error);
        if (Clock::now() >= end_) return false;
        std::this_thread::sleep_for(kRetryPause);
      }
    }
    return true;
  }

  // Logs the save, types it with `type`, and posts it until it is made. A failure while typing
  // (a read that cannot reach the server) gives the sale up, as a cashier who starts again: the
  // till starts afresh, with new data components.
  template <typename Type>
  bool Save(const std::string& tag, int quantity, Type type) {
    const std::size_t entry = log_.Before(tag, quantity);
    try {
      type();
    } catch (const std::exception& error) {
      log_.Failed(error);
      sales_.reset();
      std::this_thread::sleep_for(kRetryPause);
      return false;
    }
    for (;;) {
      const auto start = Clock::now();
      try {
        sales_->sales->Post();
        log_.Acknowledged(entry,
                          std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return true;
      } catch (const std::exception& error) {
        log_.Failed(error);
      }
      if (Clock::now() >= end_ + kFinishing) return false;
      std::this_thread::sleep_for(kRetryPause);
    }
  }

  const Options& options_;
  const std::string& run_;
  const int number_;
  const Clock::time_point end_;
  Log& log_;
  std::unique_ptr<testsupport::SalesComponents> sales_;
};

struct Found {
  long count = 0;
  int quantity = 0;  // the highest found
};

// Every sale of this run on the server, by tag, read through a connection of its own.
std::map<std::string, Found> ReadBack(const std::string& location, const std::string& run) {
  std::unique_ptr<PGconn, void (*)(PGconn*)> connection(
      PQconnectdb(engine::ServerLocation(location).c_str()), PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK)
    throw std::runtime_error(PQerrorMessage(connection.get()));
  const std::string pattern = "load " + run + " %";
  const char* values[] = {pattern.c_str()};
  std::unique_ptr<PGresult, void (*)(PGresult*)> result(
      PQexecParams(connection.get(),
                   "SELECT etc, count(*), max(product_num) FROM \"public\".\"Sale110\" "
                   "WHERE etc LIKE $1 GROUP BY etc",
                   1, nullptr, values, nullptr, nullptr, 0),
      PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
    throw std::runtime_error(PQerrorMessage(connection.get()));
  std::map<std::string, Found> found;
  for (int row = 0; row < PQntuples(result.get()); ++row)
    found[PQgetvalue(result.get(), row, 0)] = {std::stol(PQgetvalue(result.get(), row, 1)),
                                               std::stoi(PQgetvalue(result.get(), row, 2))};
  return found;
}

double Percentile(std::vector<double> times, double share) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const std::size_t at = std::min(
      times.size() - 1, static_cast<std::size_t>(share * static_cast<double>(times.size())));
  return times[at];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: sales_till_load --database LOCATION --tills N --seconds S [--log FILE]\n");
    return 2;
  }
  const std::string run = RunName();
  Log log(options.log);
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(options.seconds);
  std::vector<std::unique_ptr<Till>> tills;
  std::vector<std::thread> threads;
  for (int i = 1; i <= options.tills; ++i) {
    tills.push_back(std::make_unique<Till>(options, run, i, end, log));
    threads.emplace_back([till = tills.back().get()] { till->Run(); });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  tills.clear();

  std::map<std::string, Found> found;
  try {
    found = ReadBack(options.database, run);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sales_till_load: the check cannot read the sales: %s\n", error.what());
    return 1;
  }
  // The highest quantity acknowledged for each sale: what its row must hold.
  std::map<std::string, int> acknowledged;
  long saves = 0, made = 0;
  for (const Logged& entry : log.entries_) {
    ++saves;
    if (!entry.acknowledged) continue;
    ++made;
    acknowledged[entry.tag] = std::max(acknowledged[entry.tag], entry.quantity);
  }
  long foundOnce = 0, lost = 0, doubled = 0;
  for (const Logged& entry : log.entries_) {
    if (!entry.acknowledged) continue;
    const auto row = found.find(entry.tag);
    if (row == found.end() || row->second.count != 1 ||
        row->second.quantity < acknowledged[entry.tag])
      ++lost;
    else
      ++foundOnce;
  }
  for (const auto& [tag, sale] : found) {
    if (sale.count > 1) ++doubled;
  }
  if (log.errors_ > 0)
    std::fprintf(stderr, "sales_till_load: the last failed attempt: %s\n",
                 log.LastFailure().c_str());
  std::printf("run %s: %.1f s, %.1f acknowledged saves per second\n", run.c_str(), seconds,
              static_cast<double>(made) / seconds);
  std::printf(
      "LOAD tills=%d saves=%ld acknowledged=%ld found=%ld lost=%ld doubled=%ld p50_ms=%.1f "
      "p99_ms=%.1f errors=%ld\n",
      options.tills, saves, made, foundOnce, lost, doubled, Percentile(log.times_, 0.5),
      Percentile(log.times_, 0.99), log.errors_.load());
  return made > 0 && lost == 0 && doubled == 0 ? 0 : 1;
}
