// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's command line: its own options, Qt's options (left for the Qt application) and
// the answers that need no window system: --help, --version and a wrong argument.
//
//   sales [--database LOCATION] [--shop-folder] [Qt's options]
//   sales --help | --version
#pragma once

#include <optional>
#include <string>

#include <QStringList>

namespace app {

// The exit code for a wrong option or argument.
constexpr int kWrongUsage = 2;

struct CommandLine {
  enum class Answer {
    Run,      // start the program
    Help,     // print `text` on standard output, exit 0
    Version,  // print `text` on standard output, exit 0
    Wrong     // print `text` (naming the wrong argument) on standard error, exit kWrongUsage
  };
  Answer answer = Answer::Run;
  std::string text;
  std::optional<std::string> database;  // --database LOCATION
  bool shopFolder = false;              // --shop-folder
};

// Reads `arguments` (the program's name first). Qt's own options (-platform NAME,
// -qwindowgeometry GEOMETRY, -qwindowstate STATE, -iconic, -style NAME, ...) are accepted and
// left where they are for the Qt application. Needs no Qt application object.
CommandLine ReadCommandLine(const QStringList& arguments);

// What the choice of database depends on besides the command line.
struct Environment {
  std::optional<std::string> salesDatabase;  // SALES_DATABASE
  std::optional<std::string> xdgDataHome;    // XDG_DATA_HOME
  std::string home;                          // the user's home folder
  // This process's environment.
  static Environment OfProcess();
};

// The shop folder, where a program started from the desktop menu looks for db2.mdb:
// $XDG_DATA_HOME/org.shopsales.Sales, or ~/.local/share/org.shopsales.Sales when XDG_DATA_HOME
// is unset, empty or not an absolute path.
std::string ShopFolder(const Environment& environment);

// The database the program opens in place of db2.mdb in its working folder: --database, else
// SALES_DATABASE when set and not empty, else with --shop-folder the shop folder's db2.mdb.
// Nothing: db2.mdb in the working folder, as the main window's design names it.
std::optional<std::string> DatabaseChoice(const CommandLine& line, const Environment& environment);

// What the connection's report adds to the engine's message when the program opens the shop
// folder's db2.mdb and nothing is there (the first start from the menu): where it looked, the
// commands that make a demo database there, and the other ways to give it one. Empty when
// another database was chosen, or something is at that name (a damaged file or a broken link
// is the engine's to name). Looks at the file system, so it is asked before the connection.
std::string FirstRunAdvice(const CommandLine& line, const Environment& environment);

}  // namespace app
