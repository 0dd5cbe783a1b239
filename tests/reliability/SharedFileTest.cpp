// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Several copies of the data layer, each in a process of its own, editing, inserting and
// deleting in one file at once, while this test takes the write lock for longer than the
// writers wait. Every save either succeeds or fails cleanly with a message (the writers check
// that a refused save keeps the row editing with its values); no acknowledged save is lost,
// and no refused one leaves a trace.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

#include "tests/reliability/SalesFile.h"
#include "tests/support/ChildProcess.h"

namespace reliability {
namespace {

using testsupport::ChildProcess;

using std::chrono::milliseconds;

constexpr int kWriters = 4;
constexpr int kOperations = 150;
constexpr int kBusyMs = 250;   // the writers' wait for a lock
constexpr int kHoldMs = 1200;  // how long this test holds the write lock

struct WriterRun {
  std::unique_ptr<ChildProcess> process;
  std::vector<std::string> lines;
  bool done = false;
};

// Reads every writer's output for `time`, or until each has said DONE.
void ReadAll(std::vector<WriterRun>& writers, milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  for (;;) {
    bool allDone = true;
    for (WriterRun& writer : writers) {
      if (writer.done) continue;
      const auto lines = writer.process->Read(milliseconds(5), "DONE");
      writer.lines.insert(writer.lines.end(), lines.begin(), lines.end());
      writer.done = writer.process->AtEnd() || (!lines.empty() && lines.back() == "DONE");
      allDone = allDone && writer.done;
    }
    if (allDone || std::chrono::steady_clock::now() > deadline) return;
  }
}

TEST(SharedFileTest, WritersAtOnceLoseNothingAndALongLockFailsCleanly) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 10, "delete");
  const SaleTable initial = ReadSales(path);

  std::vector<WriterRun> writers(kWriters);
  for (int i = 0; i < kWriters; ++i) {
    writers[i].process = std::make_unique<ChildProcess>(std::vector<std::string>{
        SALES_WRITER, path, std::to_string(i + 1), std::to_string(kOperations),
        std::to_string(kBusyMs), std::to_string(i + 1)});
  }
  for (WriterRun& writer : writers) {
    writer.lines = writer.process->Read(milliseconds(30000), "READY");
    ASSERT_NE(std::find(writer.lines.begin(), writer.lines.end(), "READY"), writer.lines.end())
        << "a writer did not start";
  }

  // Another program takes the write lock while the writers save, and keeps it well past
  // their wait.
  ReadAll(writers, milliseconds(50));
  {
    testsupport::Sqlite other(path);
    other.Exec("PRAGMA busy_timeout = 10000");
    other.Exec("BEGIN IMMEDIATE");
    other.Exec("UPDATE Sale110 SET etc = 'never committed' WHERE sale_no = 'S-1'");
    ReadAll(writers, milliseconds(kHoldMs));
    other.Exec("ROLLBACK");
  }
  ReadAll(writers, milliseconds(120000));

  const std::string locked = "The database file '" + path +
                             "' is locked by another program; nothing was saved. Try again "
                             "when the other program has finished";
  int saves = 0, lockedSaves = 0, conflicts = 0, readFailures = 0;
  std::set<std::string> inserted, deleted, refusedTokens;
  // Per sale: the etc each acknowledged edit replaced, and what it put instead.
  std::map<std::string, std::map<std::string, std::string>> edits;
  std::map<std::string, std::string> insertedEtc;
  for (WriterRun& writer : writers) {
    const int status = writer.process->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (writer.lines.empty() ? "" : writer.lines.back());
    ASSERT_FALSE(writer.lines.empty());
    EXPECT_EQ(writer.lines.back(), "DONE");
    std::optional<Save> tried;
    for (const std::string& line : writer.lines) {
      const std::vector<std::string> fields = Fields(line);
      ASSERT_NE(fields[0], "BAD") << line;
      if (fields[0] == "LOCKED") {
        ++lockedSaves;
        EXPECT_EQ(fields.at(1), locked);
      } else if (fields[0] == "CONFLICT") {
        ++conflicts;
        EXPECT_NE(fields.at(1).find("Another program"), std::string::npos) << line;
        if (tried && tried->put) refusedTokens.insert(tried->row[4]);
      } else if (fields[0] == "READFAIL") {
        ++readFailures;
      } else if (fields[0] == "TRY") {
        tried = SaveOf(line);
      } else if (fields[0] == "OK") {
        ++saves;
        const Save save = *SaveOf(line);
        if (!save.put) {
          deleted.insert(save.sale);
        } else if (save.previous == "-") {
          inserted.insert(save.sale);
          insertedEtc[save.sale] = save.row[4];
        } else {
          const bool fresh = edits[save.sale].emplace(save.previous, save.row[4]).second;
          EXPECT_TRUE(fresh) << "two acknowledged edits of " << save.sale << " replaced '"
                             << save.previous << "': one of them was lost";
        }
      }
    }
  }

  EXPECT_EQ(IntegrityOf(path), "ok");
  const SaleTable found = ReadSales(path);
  for (const auto& [sale, row] : found) {
    EXPECT_TRUE(initial.count(sale) || inserted.count(sale)) << "a sale nobody saved: " << sale;
    EXPECT_FALSE(deleted.count(sale)) << "an acknowledged delete of " << sale << " was lost";
    EXPECT_FALSE(refusedTokens.count(row[4])) << "a refused save left a trace in " << sale;
  }
  std::set<std::string> everyone(inserted);
  for (const auto& [sale, row] : initial) everyone.insert(sale);
  for (const std::string& sale : everyone) {
    if (deleted.count(sale)) continue;
    ASSERT_TRUE(found.count(sale)) << "the sale " << sale << " was lost";
    // Follow the acknowledged edits from the first value: each one replaced the value the
    // one before it put, and the file holds the last.
    std::string value = initial.count(sale) ? initial.at(sale)[4] : insertedEtc.at(sale);
    std::map<std::string, std::string> chain = edits[sale];
    while (chain.count(value)) {
      const std::string next = chain.at(value);
      chain.erase(value);
      value = next;
    }
    EXPECT_TRUE(chain.empty()) << "acknowledged edits of " << sale << " are not in the file";
    EXPECT_EQ(found.at(sale)[4], value) << "the last acknowledged edit of " << sale;
  }
  EXPECT_GT(lockedSaves, 0) << "the held lock refused no save";
  std::printf(
      "[ figures  ] %d writers at once, %d operations each: %d acknowledged saves all found, "
      "%d saves refused on the held lock (then saved), %d refused on another writer's change, "
      "%d reads refused on a lock\n",
      kWriters, kOperations, saves, lockedSaves, conflicts, readFailures);
}

}  // namespace
}  // namespace reliability
