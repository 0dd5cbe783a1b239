// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/Connection.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::Sqlite;
using testsupport::TempDir;

using testsupport::Streams;

// Runs salesdb with `arguments`, keeping the streams `keep` says.
testsupport::ProgramRun Salesdb(const std::vector<std::string>& arguments,
                                Streams keep = Streams::Both) {
  return testsupport::RunProgram(SALESDB_PATH, arguments, keep);
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(Salesdb, CreatesTheDemoDatabase) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  ASSERT_EQ(Salesdb({"create", path}).exitCode, 0);
  Sqlite db(path);
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100"), "38");
  EXPECT_EQ(db.Value("SELECT count(*) FROM Sale110"), "320");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE suggest_price < 0"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE suggest_price IS NULL"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE product_no = 'O''BRIEN-1'"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE length(CAST(product_color AS BLOB))"
                     " > 30"),
            "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE product_color = 'Красный'"), "1");
  EXPECT_NE(db.Value("SELECT count(*) FROM Sale110 WHERE product_no NOT IN "
                     "(SELECT product_no FROM product100 WHERE product_no IS NOT NULL)"),
            "0");
  EXPECT_NE(db.Value("SELECT count(*) FROM Sale110 WHERE product_no IS NULL"), "0");
  EXPECT_NE(db.Value("SELECT count(*) FROM Sale110 WHERE product_num IS NULL"), "0");

  // The program's own view of it: the columns and kinds its fields bind to.
  auto connection = engine::Connection::Open(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\db2.mdb;Persist Security Info=False",
      dir.Path().string());
  for (const char* table : {"product100", "Sale110"}) {
    auto rows = connection->Execute(std::string("Select * from ") + table + "\r\n");
    for (const auto& column : rows->Columns()) {
      const bool integer = column.name == "suggest_price" || column.name == "product_num";
      EXPECT_EQ(column.kind, integer ? engine::ColumnKind::Integer : engine::ColumnKind::WideString)
          << column.name;
    }
    rows->OpenClone();  // every stored value fits its column
  }
}

TEST(Salesdb, GeneratesTheSameDataForTheSameCounts) {
  TempDir dir;
  ASSERT_EQ(Salesdb({"generate", dir.File("a.mdb"), "500", "2000"}).exitCode, 0);
  ASSERT_EQ(Salesdb({"generate", dir.File("b.mdb"), "500", "2000"}).exitCode, 0);
  Sqlite a(dir.File("a.mdb"));
  Sqlite b(dir.File("b.mdb"));
  EXPECT_EQ(a.Value("SELECT count(*) FROM product100"), "500");
  EXPECT_EQ(a.Value("SELECT count(*) FROM Sale110"), "2000");
  for (const char* query :
       {"SELECT * FROM product100 ORDER BY rowid", "SELECT * FROM Sale110 ORDER BY rowid"})
    EXPECT_EQ(a.Rows(query), b.Rows(query)) << query;
  EXPECT_NE(a.Value("SELECT count(*) FROM Sale110 WHERE product_no NOT IN "
                    "(SELECT product_no FROM product100)"),
            "0");
  ASSERT_EQ(Salesdb({"generate", dir.File("empty.mdb"), "0", "0"}).exitCode, 0);
  EXPECT_EQ(Sqlite(dir.File("empty.mdb")).Value("SELECT count(*) FROM Sale110"), "0");
}

TEST(Salesdb, NeverOverwritesAFile) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  testsupport::WriteFile(path, "keep me");
  EXPECT_EQ(Salesdb({"create", path}).exitCode, 1);
  EXPECT_EQ(Salesdb({"generate", path, "1", "1"}).exitCode, 1);
  EXPECT_EQ(testsupport::ReadFile(path), "keep me");
  EXPECT_EQ(Salesdb({"create", dir.File("no/such/folder.mdb")}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

// Each wrong command line exits with 2 and says on standard error what is wrong, naming the
// argument, with a pointer to --help; nothing is written.
TEST(Salesdb, RejectsWrongUsageNamingTheArgument) {
  TempDir dir;
  const std::string path = dir.File("x.mdb");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"bogus", path}, "unknown command 'bogus'"},
      {{"create"}, "create takes one PATH or URI"},
      {{"create", path, "extra"}, "create takes one PATH or URI"},
      {{"generate", path, "10"}, "generate takes PATH PRODUCTS SALES"},
      {{"generate", path, "ten", "5"},
       "'ten' is not a count of PRODUCTS (a whole number, 0 or more)"},
      {{"generate", path, "5", "5x"}, "'5x' is not a count of SALES (a whole number, 0 or more)"},
      {{"generate", path, "--", "-1", "5"},
       "'-1' is not a count of PRODUCTS (a whole number, 0 or more)"},
      {{"generate", path, "-1", "5"}, "unknown option '-1'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x", "create", path}, "unknown option '-x'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"import", path}, "import takes OLD and NEW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const testsupport::ProgramRun run = Salesdb(c.arguments, Streams::Errors);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output,
              "salesdb: " + c.message + "\nTry 'salesdb --help' for more information.\n");
  }
  EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{});
}

TEST(Salesdb, AnswersHelpAndVersionOnStandardOutput) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"create", "--help"}}) {
    SCOPED_TRACE(arguments.back());
    const testsupport::ProgramRun run = Salesdb(arguments, Streams::Output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.rfind("Usage: salesdb create PATH|URI\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("generate PATH PRODUCTS SALES"), std::string::npos);
  }
  for (const char* option : {"--version", "-v"}) {
    SCOPED_TRACE(option);
    const testsupport::ProgramRun run = Salesdb({option}, Streams::Output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, std::string("salesdb (sales) ") + SALES_VERSION + "\n");
  }
}

// Started, then ended by `signal` while it writes: returns how it ended.
int InterruptedGenerate(const std::string& path, int signal) {
  const std::string journal = "-journal";
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const char* const argv[] = {SALESDB_PATH, "generate", path.c_str(), "50000", "2000000", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, SALESDB_PATH, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  // In the middle: its temporary file has a journal, so the rows are being written.
  int status = 0;
  bool writing = false;
  while (!writing && ::waitpid(pid, &status, WNOHANG) == 0) {
    for (const std::string& name : FilesIn(folder))
      writing =
          writing || (name.size() > journal.size() &&
                      name.compare(name.size() - journal.size(), journal.size(), journal) == 0);
    if (!writing) ::usleep(1000);
  }
  if (!writing) return -1;
  ::kill(pid, signal);
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// An interrupted generate leaves neither the file nor its temporary file nor a journal behind,
// ends by the signal, and the same command run again succeeds.
TEST(Salesdb, AnInterruptedGenerateLeavesNothingAndCanRunAgain) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EQ(InterruptedGenerate(path, signal), signal);
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{});
  }
  ASSERT_EQ(Salesdb({"generate", path, "50000", "2000000"}).exitCode, 0);
  EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"db2.mdb"});
  EXPECT_EQ(Sqlite(path).Value("SELECT count(*) FROM Sale110"), "2000000");
}

// The bar goes to a terminal only: through a pipe standard error stays empty.
TEST(Salesdb, ShowsAProgressBarOnlyOnATerminal) {
  TempDir dir;
  const testsupport::ProgramRun piped =
      Salesdb({"generate", dir.File("a.mdb"), "1000", "20000"}, Streams::Errors);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.output, "");
  // script(1) gives the command a terminal and copies what it shows.
  const std::string command = "script -qec \"" + std::string(SALESDB_PATH) + " generate " +
                              dir.File("b.mdb") + " 1000 20000\" /dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string terminal;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    terminal.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_NE(terminal.find("generating " + dir.File("b.mdb") + " ["), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("] 100%"), std::string::npos) << terminal;
}

}  // namespace
