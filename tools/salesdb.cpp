// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// salesdb: writes sales databases for the program and its benchmarks.
//
//   salesdb create PATH|URI                  the demo data set, in a new file or in new
//                                            tables on a PostgreSQL server
//   salesdb generate PATH PRODUCTS SALES     a generated data set of the given size
//   salesdb import OLD NEW                   converts a legacy Access (Jet) file OLD into the
//                                            new SQLite file NEW, checking every value
//   salesdb create URI                       the demo tables and rows on a PostgreSQL server
//   salesdb copy SOURCE TARGET               copies product100 and Sale110 between a file
//                                            and a server (either way), checking every value
//   salesdb upgrade URI                      gives server tables made before it the key that
//                                            makes a retried save of a new row exactly once
//   salesdb --help | --version
//
// Each command that writes a file writes a locked temporary file beside PATH (or NEW, TARGET)
// and renames it into place when it is complete; an interruption (SIGINT, SIGTERM, SIGHUP)
// removes it and ends the process by that signal, and one a killed run left is removed by the
// next run in that folder (tools/FileInProgress.h). A progress line goes to standard error
// when it is a terminal.
//
// Exit codes: 0 done, 1 the file could not be written (it exists already, the import found a
// difference, or another error; nothing is left behind), 2 wrong usage (named on stderr).
#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/ConnectionString.h"
#include "engine/NewServerTables.h"
#include "engine/Value.h"
#include "platform/Secrets.h"
#include "tools/FileInProgress.h"
#include "tools/LegacyImport.h"
#include "tools/ProgressDisplay.h"
#include "tools/SalesData.h"
#include "tools/ServerCopy.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kHelp =
    "Usage: salesdb create PATH|URI\n"
    "       salesdb generate PATH PRODUCTS SALES\n"
    "       salesdb import OLD.mdb NEW.db2.mdb\n"
    "       salesdb copy SOURCE TARGET\n"
    "       salesdb upgrade URI\n"
    "Writes sales databases (SQLite files or tables on a PostgreSQL server) for the sales\n"
    "program.\n"
    "\n"
    "  create PATH|URI                the demo data set: a few dozen products and a few\n"
    "                                 hundred sales\n"
    "  generate PATH PRODUCTS SALES   a generated data set of the given size, the same for\n"
    "                                 the same counts\n"
    "  import OLD NEW                 converts the old Access database OLD into the new file\n"
    "                                 NEW, checking every value\n"
    "  copy SOURCE TARGET             copies product100 and Sale110 between a file and a\n"
    "                                 server (postgresql://... or key=value), either way,\n"
    "                                 checking every value; existing tables are refused\n"
    "  upgrade URI                    adds the key column sales_row_key to server tables\n"
    "                                 made before it, so that a new row whose save was cut\n"
    "                                 off by a lost connection is saved once when saved again\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -v, --version   show the version and exit\n"
    "\n"
    "Several tills share one database on a PostgreSQL server (salesdb copy db2.mdb URI puts\n"
    "a file's tables there), never a db2.mdb on a network folder or drive, where the file can\n"
    "be damaged.\n"
    "An existing file is never overwritten. A file is written under a temporary name in its\n"
    "folder and renamed into place when complete; Ctrl+C, SIGTERM or SIGHUP leave nothing\n"
    "behind, and a temporary file left by a killed run is removed by the next run in that\n"
    "folder, which says so. An interrupted copy to a server leaves no table there.\n"
    "Exit status: 0 done, 1 the file could not be written, 2 wrong usage.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "salesdb: %s\nTry 'salesdb --help' for more information.\n",
               platform::WithoutSecrets(why).c_str());
  return kUsage;
}

int Import(const std::string& from, const std::string& to) {
  const tools::ImportSummary summary =
      tools::ImportLegacyDatabase(from, to, [](const tools::ImportedTable& table) {
        std::printf("%s: %zu rows, %zu columns, %zu indexes: copied and checked\n",
                    table.name.c_str(), table.rows, table.columns, table.indexes);
        for (const std::string& index : table.leftOutIndexes)
          std::printf("%s: the index %s cannot be read in the old file and was left out\n",
                      table.name.c_str(), index.c_str());
        std::fflush(stdout);
      });
  std::printf("%s: %zu tables, %zu rows imported from %s; every value matches the original\n",
              to.c_str(), summary.tables.size(), summary.rows, from.c_str());
  return 0;
}

int Copy(const std::string& from, const std::string& to) {
  std::vector<tools::CopiedTable> copied;
  {
    tools::ProgressDisplay progress(STDERR_FILENO);
    copied = tools::CopyDatabase(
        from, to, [&](const std::string& table, std::size_t done, std::size_t total) {
          progress.Show("copying " + table, done, total);
        });
  }
  for (const tools::CopiedTable& table : copied)
    std::printf("%s: %zu rows copied and checked\n", table.name.c_str(), table.rows);
  return 0;
}

int Upgrade(const std::string& location) {
  for (const engine::UpgradedTable& table : engine::UpgradeServerTables(location)) {
    std::printf("%s: %s\n", table.name.c_str(),
                table.changed ? "key column sales_row_key added"
                              : "has its key column sales_row_key already");
  }
  return 0;
}

bool ReadCount(std::string_view text, std::size_t& count) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'v'},
                                    {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (;;) {
    const int previous = optind;
    const int option = getopt_long(argc, argv, "hv", kOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        std::fputs(kHelp, stdout);
        return 0;
      case 'v':
        std::printf("salesdb (sales) %s\n", SALES_VERSION);
        return 0;
      default: {
        // The argument getopt stopped at: the long option as written, or the short letter.
        const std::string_view written = argv[previous < optind ? optind - 1 : previous];
        if (optopt != 0 && !written.starts_with("--"))
          return Usage("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
        return Usage("unknown option " + Quoted(written));
      }
    }
  }
  const int count = argc - optind;
  char** const arguments = argv + optind;
  if (count == 0) return Usage("no command given");
  const std::string_view command = arguments[0];
  tools::RemoveFileInProgressOnInterrupt();
  tools::SetLeftoverReport(
      [](const std::string& sentence) { std::fprintf(stderr, "salesdb: %s\n", sentence.c_str()); });
  try {
    tools::SalesCounts counts;
    std::string path;
    if (command == "create") {
      if (count != 2) return Usage("create takes one PATH or URI");
      path = arguments[1];
      if (engine::IsServerLocation(path)) {
        counts = tools::CreateDemoOnServer(path);
      } else {
        counts = tools::CreateDemoDatabase(path);
      }
    } else if (command == "generate") {
      if (count != 4) return Usage("generate takes PATH PRODUCTS SALES");
      std::size_t products = 0, sales = 0;
      for (const auto& [text, value, name] : {std::tuple(arguments[2], &products, "PRODUCTS"),
                                              std::tuple(arguments[3], &sales, "SALES")}) {
        if (!ReadCount(text, *value))
          return Usage(Quoted(text) + " is not a count of " + name +
                       " (a whole number, 0 or more)");
      }
      path = arguments[1];
      tools::ProgressDisplay progress(STDERR_FILENO);
      counts =
          tools::GenerateDatabase(path, products, sales, [&](std::size_t done, std::size_t total) {
            progress.Show("generating " + path, done, total);
          });
    } else if (command == "import") {
      if (count != 3) return Usage("import takes OLD and NEW");
      return Import(arguments[1], arguments[2]);
    } else if (command == "copy") {
      if (count != 3) return Usage("copy takes SOURCE and TARGET");
      return Copy(arguments[1], arguments[2]);
    } else if (command == "upgrade") {
      if (count != 2 || !engine::IsServerLocation(arguments[1]))
        return Usage("upgrade takes one server URI (postgresql://... or key=value)");
      return Upgrade(arguments[1]);
    } else {
      return Usage("unknown command " + Quoted(command));
    }
    std::printf("%s: %zu products, %zu sales\n", path.c_str(), counts.products, counts.sales);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "salesdb: %s\n", platform::WithoutSecrets(error.what()).c_str());
    return kFailed;
  }
}
