// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/Connection.h"
#include "tests/support/TestSupport.h"
#include "tools/ProgressDisplay.h"

namespace {

using testsupport::Sqlite;
using testsupport::TempDir;

using testsupport::Streams;

// Runs salesdb with `arguments`, keeping the streams `keep` says.
testsupport::ProgramRun Salesdb(const std::vector<std::string>& arguments,
                                Streams keep = Streams::Both) {
  return testsupport::RunProgram(SALESDB_PATH, arguments, keep);
}

// Lists the direct entries only, folders included, by bare name. A set makes the comparisons
// independent of the order in which the directory is read.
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
  // The counts are fixed by the demo data, so a change to that data has to change them here too.
  // Value gives text, hence the quoted numbers.
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100"), "38");
  EXPECT_EQ(db.Value("SELECT count(*) FROM Sale110"), "320");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE suggest_price < 0"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE suggest_price IS NULL"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE product_no = 'O''BRIEN-1'"), "1");
  // length() of a text counts characters, while the cast to BLOB makes it count bytes. The two
  // differ for non-ASCII colors: 'Красный' is 7 characters but 14 bytes in UTF-8.
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE length(CAST(product_color AS BLOB))"
                     " > 30"),
            "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE product_color = 'Красный'"), "1");
  // The inner IS NOT NULL matters: the demo data may hold a product without a number, and one NULL
  // in the list keeps NOT IN from ever being true, so the count would be 0 whatever the sales
  // hold.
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
      // The two tables share one rule by column name: these two are integers, and every other
      // column of either table must bind as a wide string.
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
  // SQLite promises no row order without ORDER BY. Sorting by rowid makes the two files comparable
  // row by row, so a difference in order counts as a difference too.
  for (const char* query :
       {"SELECT * FROM product100 ORDER BY rowid", "SELECT * FROM Sale110 ORDER BY rowid"})
    EXPECT_EQ(a.Rows(query), b.Rows(query)) << query;
  // There is no NULL filter here, so this also fails if a generated product lacks a number: NOT IN
  // would then match nothing and the count would be "0".
  EXPECT_NE(a.Value("SELECT count(*) FROM Sale110 WHERE product_no NOT IN "
                    "(SELECT product_no FROM product100)"),
            "0");
  // Zero is a valid count. The file must still contain the table, or the query after it could not
  // answer "0".
  ASSERT_EQ(Salesdb({"generate", dir.File("empty.mdb"), "0", "0"}).exitCode, 0);
  EXPECT_EQ(Sqlite(dir.File("empty.mdb")).Value("SELECT count(*) FROM Sale110"), "0");
}

TEST(Salesdb, NeverOverwritesAFile) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  // The file is not a database at all, so its unchanged text shows that neither command wrote to
  // it. Both failures exit with 1, while a wrong command line exits with 2.
  testsupport::WriteFile(path, "keep me");
  EXPECT_EQ(Salesdb({"create", path}).exitCode, 1);
  EXPECT_EQ(Salesdb({"generate", path, "1", "1"}).exitCode, 1);
  EXPECT_EQ(testsupport::ReadFile(path), "keep me");
  // Missing parent folders are not created. Looking for the topmost one, "no", is enough, since
  // the deeper ones could not exist without it.
  EXPECT_EQ(Salesdb({"create", dir.File("no/such/folder.mdb")}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

// Each wrong command line exits with 2 and says on standard error what is wrong, naming the
// argument, with a pointer to --help; nothing is written.
TEST(Salesdb, RejectsWrongUsageNamingTheArgument) {
  TempDir dir;
  const std::string path = dir.File("x.mdb");
  // The message is the text between "salesdb: " and the line break, compared whole. The two "-1"
  // cases differ by the "--" before it: after "--" the argument is read as a count and refused as
  // one, without it as an unknown option. "5x" shows that leading digits alone do not make a
  // count.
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
  // All cases share one folder and it is checked once, so a file left by any of them fails here
  // without telling which case wrote it.
  EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{});
}

TEST(Salesdb, AnswersHelpAndVersionOnStandardOutput) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"create", "--help"}}) {
    SCOPED_TRACE(arguments.back());
    // Only standard output is kept, so help printed on standard error would fail the checks below.
    // In the last case --help wins over the missing path, which alone would exit with 2.
    const testsupport::ProgramRun run = Salesdb(arguments, Streams::Output);
    EXPECT_EQ(run.exitCode, 0);
    // rfind with position 0 can match only at the start, so this tests that the output begins with
    // the usage line.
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
  // The counts are large so that the run lasts long enough to be caught while writing. posix_spawn
  // needs the closing nullptr to find the end of the list.
  const char* const argv[] = {SALESDB_PATH, "generate", path.c_str(), "50000", "2000000", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, SALESDB_PATH, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of setting errno. The -1 equals no signal number,
  // so the caller's comparison fails.
  if (spawned != 0) return -1;
  // In the middle: its temporary file has a journal, so the rows are being written.
  int status = 0;
  bool writing = false;
  // With WNOHANG, waitpid returns 0 while the child still runs. The loop therefore ends when a
  // journal shows up or when the child has ended by itself.
  while (!writing && ::waitpid(pid, &status, WNOHANG) == 0) {
    // The size check comes first because the subtraction would wrap around for a name shorter than
    // "-journal". Once a match is found, the later names cannot reset it.
    for (const std::string& name : FilesIn(folder))
      writing =
          writing || (name.size() > journal.size() &&
                      name.compare(name.size() - journal.size(), journal.size(), journal) == 0);
    if (!writing) ::usleep(1000);
  }
  // Here the loop's waitpid has already collected the child, so its process id may no longer be
  // used for kill or another wait.
  if (!writing) return -1;
  ::kill(pid, signal);
  ::waitpid(pid, &status, 0);
  // Only a child ended by the signal itself counts. One that catches it and calls exit gives -1,
  // whatever its exit code.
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

// What `command` shows on a terminal of 80 columns (script(1) gives it one and copies what it
// shows), run in `folder`.
std::string OnATerminalOf80Columns(const std::string& command) {
  const std::string line = "script -qefc 'stty cols 80 rows 24; exec " + command + "' /dev/null";
  FILE* pipe = ::popen(line.c_str(), "r");
  std::string terminal;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    terminal.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << terminal;
  return terminal;
}

struct ProgressCase {
  const char* name;
  std::vector<std::string> arguments;  // after salesdb; "%" stands for the folder
  std::string start;                   // how every progress line starts
  std::string labelEnd;                // what ends its label, before the bar
  bool shortened;                      // whether the label loses its middle
  std::size_t lines;                   // lines the terminal holds afterwards
};

// The progress line goes to a terminal only, redrawn in place within its width: on an 80-column
// terminal no drawing is longer than 79 columns (one would wrap and leave a line behind at each
// redraw), a path too long loses its middle, and the terminal ends with one line for the
// progress and the command's own lines. Through a pipe standard error stays empty.
TEST(Salesdb, ShowsOneProgressLineWithinTheTerminalsWidthAndOnlyOnATerminal) {
  TempDir dir;
  const std::string folder =
      dir.File("a-folder-with-a-name-long-enough-to-need-shortening/and-one-more-level-below");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(Salesdb({"create", folder + "/source.mdb"}).exitCode, 0);
  const ProgressCase cases[] = {
      {"generate",
       {"generate", "%/db2.mdb", "1000", "50000"},
       "generating " + folder.substr(0, 8),
       "-level-below/db2.mdb [",
       true,
       2},
      {"copy", {"copy", "%/source.mdb", "%/copy.mdb"}, "copying ", "product100 [", false, 3},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    std::string command = SALESDB_PATH;
    for (std::string argument : c.arguments) {
      if (argument.starts_with("%")) argument = folder + argument.substr(1);
      arguments.push_back(argument);
      command += " " + argument;
    }
    const std::string terminal = OnATerminalOf80Columns(command);
    std::vector<std::string> drawn;
    std::string piece;
    for (const char ch : terminal + "\n") {
      if (ch != '\r' && ch != '\n') {
        piece.push_back(ch);
        continue;
      }
      if (piece.ends_with("\x1b[K")) drawn.push_back(piece.substr(0, piece.size() - 3));
      piece.clear();
    }
    ASSERT_FALSE(drawn.empty()) << terminal;
    EXPECT_TRUE(drawn.front().starts_with(c.start)) << drawn.front();
    EXPECT_NE(drawn.front().find(c.labelEnd), std::string::npos) << drawn.front();
    const std::string label = drawn.front().substr(0, drawn.front().rfind(" ["));
    EXPECT_EQ(label.find("...") != std::string::npos, c.shortened) << label;
    EXPECT_TRUE(drawn.back().ends_with("] 100%")) << drawn.back();
    for (const std::string& line : drawn) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(static_cast<std::size_t>(std::count(terminal.begin(), terminal.end(), '\n')), c.lines)
        << terminal;

    for (const std::string& written : {folder + "/db2.mdb", folder + "/copy.mdb"})
      std::filesystem::remove(written);
    const testsupport::ProgramRun piped = Salesdb(arguments, Streams::Errors);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.output, "");
    for (const std::string& written : {folder + "/db2.mdb", folder + "/copy.mdb"})
      std::filesystem::remove(written);
  }
}

struct ShortenCase {
  const char* text;
  std::size_t columns;
  const char* shown;
};

// A label too long loses its middle, never half a character.
TEST(ProgressDisplay, ShortensInTheMiddleByCharacters) {
  const ShortenCase cases[] = {
      {"/shop/db2.mdb", 13, "/shop/db2.mdb"},
      {"/shop/db2.mdb", 12, "/sho...2.mdb"},
      {"\u00e4\u00f6\u00fc\u00df\u00e9\u00e8\u00ea", 5, "\u00e4...\u00ea"},
      {"abcdef", 2, ".."},
  };
  for (const ShortenCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tools::ShortenedInTheMiddle(c.text, c.columns), c.shown);
  }
}

}  // namespace
