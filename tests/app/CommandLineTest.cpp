// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's command line: its options, Qt's options passed on, the answers that need no
// window, and which database the program opens.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/DatabaseLocation.h"
#include "tests/support/MainWindow.h"

namespace apptest {

using testsupport::MainWindow;
namespace {

using app::CommandLine;
using Answer = CommandLine::Answer;

// Puts "sales" at the front because the list stands in for argv, whose first entry is the
// program's name and not an argument: {"-h"} is read as {"sales", "-h"}. The arguments are decoded
// as UTF-8.
CommandLine Read(const std::vector<const char*>& arguments) {
  QStringList list{"sales"};
  for (const char* argument : arguments) list << QString::fromUtf8(argument);
  return app::ReadCommandLine(list);
}

TEST(CommandLine, ReadsItsOwnOptionsAndLeavesQtsOptionsToQt) {
  // Each row gives the arguments and the three results expected of them. A database of nullopt
  // means that no location was given, which differs from an empty one. Only the first '=' parts an
  // option from its value, so "--database=host=x dbname=shop" yields "host=x dbname=shop". The
  // long row of Qt options holds both forms, with the value as the next argument and after '=',
  // and none of them may change a result.
  const struct {
    std::vector<const char*> arguments;
    Answer answer;
    std::optional<std::string> database;
    bool shopFolder;
  } cases[] = {
      {{}, Answer::Run, std::nullopt, false},
      {{"--database", "/srv/shop/db2.mdb"}, Answer::Run, "/srv/shop/db2.mdb", false},
      {{"--database=till 2.mdb"}, Answer::Run, "till 2.mdb", false},
      {{"-database", "a.mdb"}, Answer::Run, "a.mdb", false},
      {{"--database=host=x dbname=shop"}, Answer::Run, "host=x dbname=shop", false},
      {{"--database", "postgresql://till1@backoffice/shop"},
       Answer::Run,
       "postgresql://till1@backoffice/shop",
       false},
      {{"--shop-folder"}, Answer::Run, std::nullopt, true},
      {{"--shop-folder", "--database", "x"}, Answer::Run, "x", true},
      {{"-platform", "offscreen", "-qwindowstate", "maximized", "-iconic", "--style=Fusion",
        "-qwindowgeometry", "640x480+10+10", "-reverse", "-display", ":1", "-geometry", "1x1"},
       Answer::Run,
       std::nullopt,
       false},
      {{"--help"}, Answer::Help, std::nullopt, false},
      {{"-h"}, Answer::Help, std::nullopt, false},
      {{"-platform", "offscreen", "--help"}, Answer::Help, std::nullopt, false},
      {{"--version"}, Answer::Version, std::nullopt, false},
      {{"-v"}, Answer::Version, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = Read(c.arguments);
    // The text is printed on failure because a refused line carries its error message there, which
    // tells why the answer was not the expected one.
    EXPECT_EQ(line.answer, c.answer) << line.text;
    EXPECT_EQ(line.database, c.database);
    EXPECT_EQ(line.shopFolder, c.shopFolder);
  }
  // SALES_VERSION must be a string literal: the compiler joins it with the literals on either
  // side.
  EXPECT_EQ(Read({"--version"}).text, "sales " SALES_VERSION "\n");
  const std::string help = Read({"--help"}).text;
  // A backward search limited to position 0 can match only at the very start, so the result 0
  // proves that the help begins with the usage line.
  EXPECT_EQ(help.rfind("Usage: sales [options]\n", 0), 0u) << help;
  for (const char* mentioned : {"--database <LOCATION>", "--shop-folder", "SALES_DATABASE",
                                "~/.local/share/org.shopsales.Sales", "-platform", "--version"})
    EXPECT_NE(help.find(mentioned), std::string::npos) << mentioned;
}

TEST(CommandLine, AWrongArgumentIsNamedAsWritten) {
  // The message is the part between the "sales: " prefix and the closing hint. An unknown option
  // is quoted with its value, as in '--bogus=3', while an empty value is reported under the bare
  // '--database'. The last row shows that a wrong argument is refused even when --help comes
  // before it.
  const struct {
    std::vector<const char*> arguments;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "Unknown option '--bogus'."},
      {{"-x"}, "Unknown option '-x'."},
      {{"--bogus=3"}, "Unknown option '--bogus=3'."},
      {{"db2.mdb"}, "Unexpected argument 'db2.mdb'."},
      {{"--database"}, "Missing value after '--database'."},
      {{"--database="}, "The option '--database' needs a LOCATION, not an empty one."},
      {{"-platform"}, "Missing value after '-platform'."},
      {{"--help", "--bogus"}, "Unknown option '--bogus'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = Read(c.arguments);
    EXPECT_EQ(line.answer, Answer::Wrong);
    // The whole text is compared, so a change to the prefix, the hint or a line end fails every
    // row. For "-x" it is "sales: Unknown option '-x'." and then the hint on a line of its own.
    EXPECT_EQ(line.text,
              std::string("sales: ") + c.message + "\nTry 'sales --help' for more information.\n");
  }
}

TEST(CommandLine, TheOptionWinsOverTheEnvironmentWhichWinsOverTheShopFolder) {
  // The fields are, in order, the database variable, XDG_DATA_HOME and the home folder. Here only
  // the home folder is set.
  const app::Environment plain{std::nullopt, std::nullopt, "/home/till"};
  // All three fields are set, so that an answer taken from the wrong source shows: with
  // --shop-folder, ignoring the variable would give a path under /xdg instead of
  // /srv/shared/db2.mdb.
  const app::Environment variable{"/srv/shared/db2.mdb", "/xdg", "/home/till"};
  const struct {
    const char* name;
    std::vector<const char*> arguments;
    app::Environment environment;
    std::optional<std::string> database;
  } cases[] = {
      {"nothing: db2.mdb in the working folder", {}, plain, std::nullopt},
      {"the option", {"--database", "a.mdb"}, variable, "a.mdb"},
      {"the variable", {"--shop-folder"}, variable, "/srv/shared/db2.mdb"},
      {"a server named by the variable",
       {},
       {"postgresql:///shop", std::nullopt, "/home/till"},
       "postgresql:///shop"},
      {"an empty variable counts as unset", {}, {"", std::nullopt, "/home/till"}, std::nullopt},
      {"the shop folder",
       {"--shop-folder"},
       plain,
       "/home/till/.local/share/org.shopsales.Sales/db2.mdb"},
      {"the shop folder under XDG_DATA_HOME",
       {"--shop-folder"},
       {std::nullopt, "/data/till", "/home/till"},
       "/data/till/org.shopsales.Sales/db2.mdb"},
      {"a relative XDG_DATA_HOME is ignored",
       {"--shop-folder"},
       {std::nullopt, "data", "/home/till"},
       "/home/till/.local/share/org.shopsales.Sales/db2.mdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is passed in as a value, so the rows need not change the variables of the
    // test process itself.
    EXPECT_EQ(app::DatabaseChoice(Read(c.arguments), c.environment), c.database);
  }
}

// The lines of the first-run advice that name the shop folder: where it looked, and the two
// commands, as the user would type them into a shell.
std::vector<std::string> NamedFolderLines(const std::string& advice) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The condition sets `end` before the body reads it, and each round resumes just after the
  // newline found. Text after the last newline is not looked at, so a line counts only if it is
  // ended by one.
  for (std::size_t end; (end = advice.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = advice.substr(start, end - start);
    // Four leading spaces mark a command line; the sentence naming the folder is known by its
    // words.
    if (line.find("shop folder") != std::string::npos || line.rfind("    ", 0) == 0)
      lines.push_back(line);
  }
  return lines;
}

TEST(CommandLine, TheFirstRunAdviceNamesTheShopFolderOnlyWhenItsDatabaseIsMissing) {
  // Empty `lines` means that no advice at all is expected. The sentence shows the path as it is,
  // while the commands must survive a shell: a plain path under the home folder is shortened to ~,
  // but one that needs quotes is written in full, since a shell does not expand ~ inside them. A
  // single quote in the path becomes '\'', which closes the quoting, adds an escaped quote and
  // opens it again.
  const struct {
    const char* name;
    std::vector<const char*> arguments;
    app::Environment environment;
    std::vector<std::string> lines;
  } cases[] = {
      {"the shop folder in the home folder",
       {"--shop-folder"},
       {std::nullopt, std::nullopt, "/home/till"},
       {"sales looked for the shop's database, db2.mdb, in the shop folder "
        "/home/till/.local/share/org.shopsales.Sales.",
        "    mkdir -p ~/.local/share/org.shopsales.Sales",
        "    salesdb create ~/.local/share/org.shopsales.Sales/db2.mdb"}},
      {"under XDG_DATA_HOME",
       {"--shop-folder"},
       {std::nullopt, "/data/till", "/home/till"},
       {"sales looked for the shop's database, db2.mdb, in the shop folder "
        "/data/till/org.shopsales.Sales.",
        "    mkdir -p /data/till/org.shopsales.Sales",
        "    salesdb create /data/till/org.shopsales.Sales/db2.mdb"}},
      {"a folder the shell would split, quoted whole",
       {"--shop-folder"},
       {std::nullopt, std::nullopt, "/home/till's $HOME"},
       {"sales looked for the shop's database, db2.mdb, in the shop folder "
        "/home/till's $HOME/.local/share/org.shopsales.Sales.",
        "    mkdir -p '/home/till'\\''s $HOME/.local/share/org.shopsales.Sales'",
        "    salesdb create '/home/till'\\''s $HOME/.local/share/org.shopsales.Sales/db2.mdb'"}},
      {"the working folder's db2.mdb", {}, {std::nullopt, std::nullopt, "/home/till"}, {}},
      {"a file named by the option",
       {"--shop-folder", "--database", "/srv/db2.mdb"},
       {std::nullopt, std::nullopt, "/home/till"},
       {}},
      {"a server named by the variable",
       {"--shop-folder"},
       {"postgresql:///shop", std::nullopt, "/home/till"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The advice depends on what is on the disk, so the rows that expect it rely on /home/till and
    // /data/till holding no such database on the machine running the test.
    const std::string advice = app::FirstRunAdvice(Read(c.arguments), c.environment);
    EXPECT_EQ(NamedFolderLines(advice), c.lines) << advice;
    // Advice without a folder line or a command would also give an empty list above, so this
    // checks that the text itself is empty exactly when no lines are expected.
    EXPECT_EQ(advice.empty(), c.lines.empty()) << advice;
  }
}

// Something at the shop folder's db2.mdb (a damaged file, a link to a drive not mounted) is the
// engine's to name: advice to make a database there would not help.
TEST(CommandLine, TheFirstRunAdviceIsNotGivenWhenSomethingIsThere) {
  testsupport::TempDir home;
  const std::string folder = home.File(".local/share/org.shopsales.Sales");
  std::filesystem::create_directories(folder);
  // With XDG_DATA_HOME unset, the shop folder is found below this home, which is the folder just
  // created.
  const app::Environment environment{std::nullopt, std::nullopt, home.Path()};
  const CommandLine line = Read({"--shop-folder"});
  // Shows first that the advice is given while the folder is empty; without this, the empty
  // results below would prove nothing.
  ASSERT_NE(app::FirstRunAdvice(line, environment), "");
  // The link's target does not exist, so a check that follows links would find nothing here and
  // wrongly give the advice.
  std::filesystem::create_symlink(home.File("unmounted/db2.mdb"), folder + "/db2.mdb");
  EXPECT_EQ(app::FirstRunAdvice(line, environment), "") << "a broken link";
  // Removes the link itself, not its target. Left in place, it would send the write below to a
  // folder that does not exist.
  std::filesystem::remove(folder + "/db2.mdb");
  testsupport::WriteFile(folder + "/db2.mdb", "not a database");
  EXPECT_EQ(app::FirstRunAdvice(line, environment), "") << "a damaged file";
}

// The chosen file replaces only the design's Data Source: the window started in a folder
// without db2.mdb shows the chosen file's sales, whatever characters its path holds.
TEST(CommandLine, TheChosenDatabaseIsTheOneTheWindowOpens) {
  testsupport::TempDir chosenDir;
  // The semicolon, the quotes and the spaces would break a connection string that took in the path
  // without quoting it.
  const std::string chosen = chosenDir.File("till; it's \"2\".mdb");
  {
    testsupport::Sqlite db(chosen);
    testsupport::CreateSalesTables(db);
    testsupport::AddProduct(db, "P-01", "red", "1500");
    testsupport::AddSale(db, "S-1", "P-01", "2");
    testsupport::AddSale(db, "S-2", "P-01", "3");
  }
  testsupport::TempDir empty;
  // The choice must be made before the window is built, because the connection is opened while the
  // window starts up.
  data::UseDatabaseLocation(chosen);
  {
    MainWindow window(empty.Path());
    ASSERT_TRUE(window->ADOConnection1->Connected());
    ASSERT_TRUE(window->ADOQuery2->Active());
    std::vector<std::string> sales;
    // There is no First() before the loop, so it also checks that the start-up leaves the sales on
    // their first row.
    for (; !window->ADOQuery2->Eof(); window->ADOQuery2->Next())
      sales.push_back(window->ADOQuery2->FieldByName("sale_no")->AsString());
    EXPECT_EQ(sales, (std::vector<std::string>{"S-1", "S-2"}));
    // The pick list is filled by a reader on another thread: it too reads the chosen file.
    const platform::TStrings& pickList = window->DBGrid1->Columns()[0]->PickList();
    ASSERT_EQ(pickList.Count(), 1u);
    // The value is the product number alone, not the whole entry "P-01,red,1500".
    EXPECT_EQ(pickList.Value(0), "P-01");
  }
  // The choice is held outside the window and outlives it, so it is withdrawn here to keep it from
  // later tests in the same process.
  data::UseDatabaseLocation(std::nullopt);
  // SQLite can create a missing file when it opens it, so a stray db2.mdb here would betray a
  // connection to the working folder.
  EXPECT_FALSE(std::filesystem::exists(empty.File("db2.mdb")));
}

}  // namespace
}  // namespace apptest
