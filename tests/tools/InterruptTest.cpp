// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// salesdb interrupted: every command that writes a file, run as a real process and ended by
// each signal while its temporary file exists. SIGINT, SIGTERM and SIGHUP leave nothing; SIGKILL
// leaves the temporary file, which the next run in that folder removes, saying so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "tests/legacy/LegacyFixture.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestSupport.h"

namespace legacytest {
namespace {

using testsupport::FolderEntries;
using testsupport::TempDir;

// A temporary file as a run that was killed leaves it: salesdb's name, nobody's lock.
constexpr const char* kLeftover = ".other.db2.mdb.salesdb-1.tmp";

// The salesdb EndedBySignal started last, for its `inProgress` to look at.
pid_t spawnedLast = 0;

// Runs salesdb with `arguments` and standard error a full pipe (its first message blocks
// it), waits until `inProgress` says it is under way, and ends it by `signal`, calling
// `afterTheSignal` (the pipe still full and open) before it waits for salesdb to end. Returns
// how it ended: the signal's number, or -1 when it ended some other way.
int EndedBySignal(const std::vector<std::string>& arguments, int signal,
                  const std::function<bool()>& inProgress,
                  const std::function<void()>& afterTheSignal = {}) {
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return -1;
  ::fcntl(errors[1], F_SETFL, O_NONBLOCK);
  const std::string full(4096, 'x');
  while (::write(errors[1], full.data(), full.size()) > 0) {
  }
  ::fcntl(errors[1], F_SETFL, 0);
  std::vector<char*> argv{const_cast<char*>(SALESDB_PATH)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, SALESDB_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  if (spawned != 0) return -1;
  spawnedLast = pid;
  int status = 0;
  bool started = false;
  while (!started && ::waitpid(pid, &status, WNOHANG) == 0) {
    started = inProgress();
    if (!started) ::usleep(1000);
  }
  if (started) {
    ::kill(pid, signal);
    if (afterTheSignal) afterTheSignal();
    ::waitpid(pid, &status, 0);
  }
  ::close(errors[0]);
  return started && WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// The folder holds a leftover: salesdb removes it once its own temporary file is made, then
// says so and stays blocked there, with its file in progress, until the signal ends it.
int EndedBySignalWhileWriting(const std::vector<std::string>& arguments, const std::string& folder,
                              int signal) {
  const std::string leftover = (std::filesystem::path(folder) / kLeftover).string();
  testsupport::WriteFile(leftover, "");
  return EndedBySignal(arguments, signal, [&] { return !std::filesystem::exists(leftover); });
}

// What a killed run left in `folder`: nothing, or after SIGKILL its own temporary file alone,
// which the same command run again removes, saying so, before it writes the file.
void ExpectNothingLeftOrClearedByARerun(const std::vector<std::string>& arguments,
                                        const testsupport::TempDir& dir, int signal) {
  const std::vector<std::string> left = FolderEntries(dir.Path());
  if (signal != SIGKILL) {
    EXPECT_EQ(left, std::vector<std::string>{});
    return;
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".new.db2.mdb.salesdb-")) << left[0];
  const RunResult rerun = RunSalesdb(arguments);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.output;
  EXPECT_NE(rerun.output.find("salesdb: removed '" + dir.File(left[0]) +
                              "', the unfinished file of an earlier run that was killed\n"),
            std::string::npos)
      << rerun.output;
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"new.db2.mdb"});
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};

struct WritingCommand {
  const char* name;
  std::vector<std::string> (*arguments)(const std::string& source, const std::string& target);
};

const WritingCommand kCommands[] = {
    {"create",
     [](const std::string&, const std::string& target) -> std::vector<std::string> {
       return {"create", target};
     }},
    {"generate",
     [](const std::string&, const std::string& target) -> std::vector<std::string> {
       return {"generate", target, "1000", "20000"};
     }},
    {"import",
     [](const std::string&, const std::string& target) -> std::vector<std::string> {
       return {"import", FixturePath("jet4-unicode.mdb"), target};
     }},
    {"copy from a file",
     [](const std::string& source, const std::string& target) -> std::vector<std::string> {
       return {"copy", source, target};
     }},
};

TEST(SalesdbInterrupted, ASignalLeavesNothingAndAKillIsClearedByTheNextRun) {
  REQUIRE_LEGACY_FIXTURES();
  TempDir sources;
  const std::string source = sources.File("db2.mdb");
  ASSERT_EQ(RunSalesdb({"create", source}).exitCode, 0);
  for (const WritingCommand& command : kCommands) {
    SCOPED_TRACE(command.name);
    for (int signal : kSignals) {
      SCOPED_TRACE(::strsignal(signal));
      TempDir dir;
      const std::string target = dir.File("new.db2.mdb");
      const std::vector<std::string> arguments = command.arguments(source, target);
      ASSERT_EQ(EndedBySignalWhileWriting(arguments, dir.Path(), signal), signal);
      ExpectNothingLeftOrClearedByARerun(arguments, dir, signal);
    }
  }
}

class CopyTestInterrupted : public servertest::ServerTest {
 protected:
  // Another program creating "Sale110" in a transaction it keeps open, which holds up
  // salesdb's own creation of the table until it ends.
  std::unique_ptr<testsupport::PgClient> HoldTheSalesTable() {
    auto other = std::make_unique<testsupport::PgClient>(Location());
    other->Exec("BEGIN");
    other->Exec("CREATE TABLE \"Sale110\" (kept text)");
    return other;
  }
  // Whether a creation of a table waits for that program's lock.
  bool ACreationWaits() {
    return admin->Column(
               "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query "
               "LIKE 'CREATE TABLE%'") != std::vector<std::string>{"0"};
  }
};

// From a server into a file, as from a file.
TEST_F(CopyTestInterrupted, FromAServerASignalLeavesNoFileAndAKillIsClearedByTheNextRun) {
  admin->Exec("DROP TABLE product100, \"Sale110\"");
  ASSERT_EQ(RunSalesdb({"create", Location()}).exitCode, 0);
  for (int signal : kSignals) {
    SCOPED_TRACE(::strsignal(signal));
    TempDir dir;
    const std::vector<std::string> arguments{"copy", Location(), dir.File("new.db2.mdb")};
    ASSERT_EQ(EndedBySignalWhileWriting(arguments, dir.Path(), signal), signal);
    ExpectNothingLeftOrClearedByARerun(arguments, dir, signal);
  }
}

// Into a server: another program creating "Sale110" in a transaction it keeps open makes the
// copy wait for it with product100 written, until the signal ends the copy. No table is left.
TEST_F(CopyTestInterrupted, IntoAServerASignalLeavesNoTable) {
  admin->Exec("DROP TABLE product100, \"Sale110\"");
  TempDir dir;
  const std::string source = dir.File("db2.mdb");
  ASSERT_EQ(RunSalesdb({"create", source}).exitCode, 0);
  for (int signal : kSignals) {
    SCOPED_TRACE(::strsignal(signal));
    auto other = HoldTheSalesTable();
    const auto waiting = [&] { return ACreationWaits(); };
    ASSERT_EQ(EndedBySignal({"copy", source, Location()}, signal, waiting), signal);
    other->Exec("ROLLBACK");
    other.reset();
    EXPECT_EQ(admin->Column("SELECT count(*) FROM pg_class WHERE relname IN ('product100', "
                            "'Sale110')"),
              std::vector<std::string>{"0"});
  }
}

// A file of /proc as it reads now; empty when the process it describes is gone.
std::string ProcessFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

// The children `pid` has now (the old-format reader's, for salesdb import).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::istringstream in(ProcessFile(pid, "task/" + std::to_string(pid) + "/children"));
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// Whether `pid` waits in write(2) on its standard error (/proc/PID/syscall: the number, then
// the arguments).
bool IsBlockedWritingToStandardError(pid_t pid) {
  return ProcessFile(pid, "syscall").starts_with(std::to_string(SYS_write) + " 0x2 ");
}

// salesdb import killed outright while its reader child reads: the child must end too, or it
// holds the file, the temporary file and the caller's output for ever. libmdb writes a note
// to standard error while it reads the deleted-column fixture; standard error being a full
// pipe, the reader blocks there, in the middle of its read, as one blocked on its own pipe
// would. The test process is the subreaper, so the orphaned reader becomes its child.
// Regression: a killed import left its reader child running, blocked on a full pipe.
TEST(SalesdbInterrupted, AKilledImportLeavesNoReaderRunning) {
  REQUIRE_LEGACY_FIXTURES();
  TempDir dir;
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  pid_t reader = 0;
  bool gone = false;
  // Looked for while the pipe is still full and open: closing it would end a reader left
  // blocked on it, and hide the fault.
  const auto readerEnds = [&] {
    // Bounded so that a reader left running fails the test instead of hanging the suite.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, reader, 0));
    if (pidfd < 0) return;
    pollfd ended{pidfd, POLLIN, 0};
    gone = ::poll(&ended, 1, 60000) == 1;
    if (!gone) ::kill(reader, SIGKILL);
    ::close(pidfd);
  };
  const int signal = EndedBySignal(
      {"import", FixturePath("jet4-delcol.mdb"), dir.File("new.db2.mdb")}, SIGKILL,
      [&] {
        for (const pid_t child : ChildrenOf(spawnedLast)) {
          if (IsBlockedWritingToStandardError(child)) reader = child;
        }
        return reader != 0;
      },
      readerEnds);
  ASSERT_EQ(signal, SIGKILL);
  EXPECT_TRUE(gone) << "the reader outlived the salesdb that started it";
  int status = 0;
  EXPECT_EQ(::waitpid(reader, &status, 0), reader);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// salesdb create URI made to wait on the server (as the copy above) and interrupted: the signal
// is held back until the end, which then leaves no table on the server and no temporary folder.
TEST_F(CopyTestInterrupted, CreateOnAServerInterruptedLeavesNoTableAndNoFolder) {
  admin->Exec("DROP TABLE product100, \"Sale110\"");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    TempDir temporary;
    ASSERT_EQ(::setenv("TMPDIR", temporary.Path().c_str(), 1), 0);
    auto other = HoldTheSalesTable();
    const auto waiting = [&] { return ACreationWaits(); };
    // Let go once the signal is sent: salesdb finishes, then ends by the signal.
    const int ended =
        EndedBySignal({"create", Location()}, signal, waiting, [&] { other->Exec("ROLLBACK"); });
    ::unsetenv("TMPDIR");
    EXPECT_EQ(ended, signal);
    EXPECT_EQ(admin->Column("SELECT count(*) FROM pg_class WHERE relname IN ('product100', "
                            "'Sale110')"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(FolderEntries(temporary.Path()), std::vector<std::string>{});
  }
}

// A running writer's temporary file is not a leftover: it holds its lock on it.
TEST(SalesdbInterrupted, ARunningWritersFileIsLeftAlone) {
  TempDir dir;
  const std::string other = dir.File(".other.db2.mdb.salesdb-2.tmp");
  testsupport::WriteFile(other, "in progress");
  const int held = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const RunResult run = RunSalesdb({"create", dir.File("db2.mdb")});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("removed"), std::string::npos) << run.output;
  EXPECT_EQ(FolderEntries(dir.Path()),
            (std::vector<std::string>{".other.db2.mdb.salesdb-2.tmp", "db2.mdb"}));
  ::close(held);
}

}  // namespace
}  // namespace legacytest
