// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CommandLine.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QCommandLineParser>

namespace app {
namespace {

// Qt's own options that take a value, as "-name value" or "-name=value"; the X toolkit's
// "-display" and "-geometry" among them, and "-qwindowstate", which the application reads.
const char* const kQtValueOptions[] = {"platform",        "platformpluginpath",
                                       "platformtheme",   "plugin",
                                       "qwindowgeometry", "qwindowicon",
                                       "qwindowtitle",    "qwindowstate",
                                       "session",         "display",
                                       "geometry",        "name",
                                       "style",           "stylesheet",
                                       "qmljsdebugger",   "fontengine",
                                       "dialogs"};
// Qt's own options that stand alone.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "iconic",
                                      "sync",    "nograb",      "dograb"};

// The folder name is spliced in by joining adjacent literals at compile time, so SALES_APP_ID must
// be a macro that expands to a string literal.
constexpr const char* kDescription =
    "Keeps the shop's sales records in one editable grid.\n"
    "\n"
    "Opens db2.mdb in the folder it is started from, unless --database, SALES_DATABASE or\n"
    "--shop-folder (in this order) chooses another file. The shop folder is\n"
    "$XDG_DATA_HOME/" SALES_APP_ID " (~/.local/share/" SALES_APP_ID
    " by default).\n"
    "Several tills share one database on a PostgreSQL server (--database\n"
    "postgresql://till1@backoffice/shop), never a db2.mdb on a network folder or drive,\n"
    "where the file can be damaged.\n"
    "Qt's own options (-platform NAME, -qwindowgeometry GEOMETRY, -qwindowstate\n"
    "maximized|minimized|normal, -iconic, -style NAME, ...) are passed on to Qt.";

// The argument, as the user wrote it, that the parser names `option` (without its dashes).
QString AsWritten(const QStringList& arguments, const QString& option) {
  // The program's name is skipped, and the first match is returned whole: for `colour`, the
  // argument "--colour=red" comes back with its value.
  for (const QString& argument : arguments.mid(1)) {
    for (const QString dashes : {"-", "--"}) {
      if (argument == dashes + option || argument.startsWith(dashes + option + "="))
        return argument;
    }
  }
  // Reached when no argument is spelled that way; the message then shows the one-dash form.
  return "-" + option;
}

// Keeps an unset variable (nothing) apart from one set to an empty text; the callers decide what
// empty means.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// `path` as the user types it into a shell: under the home folder as ~/..., and in single
// quotes when it holds a character the shell would read otherwise (then in full, since ~ does
// not expand inside quotes).
std::string AsTyped(const std::string& path, const std::string& home) {
  // A list of harmless characters rather than of special ones, so a space, a `$`, a literal `~` or
  // any byte outside ASCII leads to quoting.
  const bool plain = path.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789/._-+,:@") == std::string::npos;
  if (!plain) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the path closes the text, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  // The slash after the home folder keeps /home/u from matching /home/user/x. The append starts at
  // the slash itself, so /home/u/x becomes ~/x.
  if (!home.empty() && home != "/" && path.rfind(home + "/", 0) == 0)
    return std::string("~").append(path, home.size());
  return path;
}

}  // namespace

// Declares the program's and Qt's options to one parser, then settles the answer by the first case
// that fits: errors come before --help, and --help before --version. So `sales --help extra` is
// answered as wrong usage. When no case fits, the answer stays Run.
CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Without this mode "-platform" would be read as a cluster of one-letter options; -h and -v
  // still work, as names one letter long.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
  const QCommandLineOption database(
      "database", "Open the database file or PostgreSQL server LOCATION instead of db2.mdb.",
      "LOCATION");
  const QCommandLineOption shopFolder("shop-folder", "Open db2.mdb in the shop folder.");
  parser.addOptions({database, shopFolder, help, version});
  // Declared so that the parser accepts them, though their values are not read here. The value
  // name makes an option take the next argument: in `-platform offscreen`, "offscreen" would
  // otherwise count as a positional argument and be refused.
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), "value");
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  // No value name here, so the argument after such an option is judged on its own.
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  CommandLine line;
  // parse() only reports a failure, where process() would print and exit by itself; main does the
  // printing and picks the exit code. The parser's own text stays for failures such as a missing
  // value, while an unknown option is named as the user typed it.
  if (!parser.parse(arguments)) {
    line.answer = CommandLine::Answer::Wrong;
    line.text = parser.errorText().toStdString();
    if (!parser.unknownOptionNames().isEmpty()) {
      const QString written = AsWritten(arguments, parser.unknownOptionNames().first());
      line.text = "Unknown option '" + written.toStdString() + "'.";
    }
  } else if (!parser.positionalArguments().isEmpty()) {
    line.answer = CommandLine::Answer::Wrong;
    line.text = "Unexpected argument '" + parser.positionalArguments().first().toStdString() + "'.";
  } else if (parser.isSet(database) && parser.value(database).isEmpty()) {
    // Refused here because DatabaseChoice lets any location given by the option win, and an empty
    // one would hide SALES_DATABASE.
    line.answer = CommandLine::Answer::Wrong;
    line.text = "The option '--database' needs a LOCATION, not an empty one.";
  } else if (parser.isSet(help)) {
    line.answer = CommandLine::Answer::Help;
    // Qt's first line names the program only once a Qt application exists.
    const QString text = parser.helpText();
    // Qt's first line is dropped up to its line break, which is kept to end the replacement.
    line.text = "Usage: sales [options]" + text.mid(text.indexOf('\n')).toStdString();
  } else if (parser.isSet(version)) {
    line.answer = CommandLine::Answer::Version;
    line.text = "sales " SALES_VERSION "\n";
  }
  // The program's name and the hint are added once here, so the cases above set only the bare
  // message.
  if (line.answer == CommandLine::Answer::Wrong)
    line.text = "sales: " + line.text + "\nTry 'sales --help' for more information.\n";
  // value() gives the last occurrence: with `--database a --database b`, b is the location.
  if (parser.isSet(database)) line.database = parser.value(database).toStdString();
  line.shopFolder = parser.isSet(shopFolder);
  return line;
}

Environment Environment::OfProcess() {
  Environment environment;
  environment.salesDatabase = Variable("SALES_DATABASE");
  environment.xdgDataHome = Variable("XDG_DATA_HOME");
  // An empty HOME counts as unset, and the user's entry in the password database is asked instead.
  // When that gives nothing either, `home` stays empty.
  if (const auto home = Variable("HOME"); home && !home->empty()) {
    environment.home = *home;
  } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
    // Copied into the string, since the entry lies in storage that a later getpw call may
    // overwrite.
    environment.home = user->pw_dir;
  }
  return environment;
}

std::string ShopFolder(const Environment& environment) {
  const std::optional<std::string>& dataHome = environment.xdgDataHome;
  // A relative value such as "data" is passed over, since it would make the shop folder depend on
  // where the program was started. With the home folder /home/u the base is then
  // /home/u/.local/share.
  const std::string base = dataHome && !dataHome->empty() && dataHome->front() == '/'
                               ? *dataHome
                               : environment.home + "/.local/share";
  return base + "/" SALES_APP_ID;
}

// Each source is asked only when those before it name nothing, so --shop-folder does not override
// a SALES_DATABASE that is set and not empty.
std::optional<std::string> DatabaseChoice(const CommandLine& line, const Environment& environment) {
  if (line.database) return line.database;
  if (environment.salesDatabase && !environment.salesDatabase->empty())
    return environment.salesDatabase;
  if (line.shopFolder) return ShopFolder(environment) + "/db2.mdb";
  return std::nullopt;
}

std::string FirstRunAdvice(const CommandLine& line, const Environment& environment) {
  const std::string folder = ShopFolder(environment);
  const std::string file = folder + "/db2.mdb";
  // --shop-folder alone is not enough: --database or SALES_DATABASE may have won over it.
  // Comparing the final choice with the path keeps the advice from speaking of a file that is not
  // being opened.
  if (!line.shopFolder || DatabaseChoice(line, environment) != file) return {};
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // something being there. The error_code form keeps a failed look from throwing.
  if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) return {};
  std::string advice =
      "sales looked for the shop's database, db2.mdb, in the shop folder " + folder + ".\n";
  // The folder may not exist yet, so it is made before the database. Both paths go through
  // AsTyped, so that the lines can be pasted into a shell even when a path holds spaces.
  advice += "To try the program on a demo database there, run:\n";
  advice += "    mkdir -p " + AsTyped(folder, environment.home) + "\n";
  advice += "    salesdb create " + AsTyped(file, environment.home) + "\n";
  advice +=
      "Or put the shop's database there as db2.mdb, or a symbolic link to it. Several tills "
      "share one database on a PostgreSQL server, never a file on a network folder: start "
      "sales with --database and the server (see sales --help).";
  return advice;
}

}  // namespace app
