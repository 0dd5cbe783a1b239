// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A writer killed at random moments (SIGKILL: no clean-up of any kind) while it edits, inserts
// and deletes sales through the data layer. After every kill the file must be sound and hold
// exactly what the writer was told it saved: every acknowledged save, plus at most the one
// save it had started and not yet heard back from, whole or not at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "tests/reliability/SalesFile.h"
#include "tests/support/ChildProcess.h"

namespace reliability {
namespace {

using testsupport::ChildProcess;

using std::chrono::milliseconds;

constexpr int kKillsPerJournalMode = 25;

class CrashTest : public testing::TestWithParam<const char*> {};

TEST_P(CrashTest, AKilledWriterLeavesExactlyTheAcknowledgedSaves) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 8, GetParam());
  SaleTable expected = ReadSales(path);
  std::mt19937 random(20240611);
  int acknowledged = 0, inFlightSaved = 0, inFlightLost = 0, killedBeforeReady = 0;

  for (int kill = 0; kill < kKillsPerJournalMode; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ChildProcess writer({SALES_WRITER, path, std::to_string(kill + 1), "0", "5000", "0"});
    std::vector<std::string> lines;
    // Most kills land while saves run; some while the program is still opening the file.
    const unsigned moment = random() % 10;
    if (moment == 0) {
      lines = writer.Read(milliseconds(random() % 40));
    } else {
      lines = writer.Read(milliseconds(30000), "READY");
      ASSERT_FALSE(lines.empty()) << "the writer did not start";
      const auto more = writer.Read(milliseconds(moment < 7 ? random() % 150 : random() % 600));
      lines.insert(lines.end(), more.begin(), more.end());
    }
    writer.Signal(SIGKILL);
    const int status = writer.Wait();
    const auto rest = writer.ReadToEnd();
    lines.insert(lines.end(), rest.begin(), rest.end());
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself: " << (lines.empty() ? "" : lines.back());
    if (lines.empty() || lines.front() != "READY") ++killedBeforeReady;

    std::optional<Save> pending;
    for (const std::string& line : lines) {
      ASSERT_TRUE(line.rfind("BAD", 0) != 0 && line.rfind("CONFLICT", 0) != 0) << line;
      const std::optional<Save> save = SaveOf(line);
      if (!save) continue;
      if (line.rfind("TRY", 0) == 0) {
        pending = save;
      } else {
        expected = Apply(expected, *save);
        pending.reset();
        ++acknowledged;
      }
    }

    ASSERT_EQ(IntegrityOf(path), "ok");
    const SaleTable found = ReadSales(path);
    if (found == expected) {
      if (pending) ++inFlightLost;
      continue;
    }
    ASSERT_TRUE(pending) << "the file differs from the acknowledged saves:" << Describe(found)
                         << "\nexpected:" << Describe(expected);
    const SaleTable withPending = Apply(expected, *pending);
    ASSERT_EQ(found, withPending) << "the file holds neither the acknowledged saves nor those and "
                                     "the one in flight:"
                                  << Describe(found) << "\nexpected:" << Describe(expected);
    expected = withPending;
    ++inFlightSaved;
  }
  std::printf(
      "[ figures  ] journal %s: %d kills (%d while opening), %d acknowledged saves all found, "
      "saves in flight at the kill: %d found whole, %d found absent\n",
      GetParam(), kKillsPerJournalMode, killedBeforeReady, acknowledged, inFlightSaved,
      inFlightLost);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, CrashTest, testing::Values("delete", "wal"));

}  // namespace
}  // namespace reliability
