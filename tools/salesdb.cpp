// salesdb: writes sales databases for the program and its benchmarks.
//
//   salesdb create PATH|URI                  the demo data set, in a new file or in new
//                                            tables on a PostgreSQL server
//   salesdb generate PATH PRODUCTS SALES     a generated data set of the given size
//   salesdb import OLD NEW                   converts a legacy Access (Jet) file OLD into the
//                                            new SQLite file NEW, checking every value
//   salesdb copy SOURCE TARGET               copies product100 and Sale110 between a file
//                                            and a server (either way), checking every value
//
// Exit codes: 0 done, 1 the file could not be written (it exists already, the import found a
// difference, or another error; nothing is left behind), 2 wrong usage.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/ConnectionString.h"
#include "engine/Value.h"
#include "tools/LegacyImport.h"
#include "tools/SalesData.h"
#include "tools/ServerCopy.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage(const char* why) {
  std::fprintf(stderr,
               "salesdb: %s\n"
               "usage: salesdb create PATH|URI\n"
               "       salesdb generate PATH PRODUCTS SALES\n"
               "       salesdb import OLD.mdb NEW.db2.mdb\n"
               "       salesdb copy SOURCE TARGET\n",
               why);
  return kUsage;
}

int Import(const std::string& from, const std::string& to) {
  const tools::ImportSummary summary =
      tools::ImportLegacyDatabase(from, to, [](const tools::ImportedTable& table) {
        std::printf("%s: %zu rows, %zu columns, %zu indexes: copied and checked\n",
                    table.name.c_str(), table.rows, table.columns, table.indexes);
        std::fflush(stdout);
      });
  std::printf("%s: %zu tables, %zu rows imported from %s; every value matches the original\n",
              to.c_str(), summary.tables.size(), summary.rows, from.c_str());
  return 0;
}

// A progress bar on a terminal; nothing when standard error goes elsewhere.
void ShowProgress(const std::string& table, std::size_t done, std::size_t total) {
  if (!isatty(fileno(stderr))) return;
  constexpr std::size_t kWidth = 30;
  const std::size_t filled = total ? done * kWidth / total : kWidth;
  std::fprintf(stderr, "\r%-10s [%s%s] %zu/%zu", table.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), done, total);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

int Copy(const std::string& from, const std::string& to) {
  for (const tools::CopiedTable& table : tools::CopyDatabase(from, to, ShowProgress))
    std::printf("%s: %zu rows copied and checked\n", table.name.c_str(), table.rows);
  return 0;
}

bool ReadCount(std::string_view text, std::size_t& count) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string_view command = argv[1];
  try {
    tools::SalesCounts counts;
    std::string path;
    if (command == "create") {
      if (argc != 3) return Usage("create takes one PATH");
      path = argv[2];
      counts = engine::IsServerLocation(path) ? tools::CreateDemoOnServer(path)
                                              : tools::CreateDemoDatabase(path);
    } else if (command == "generate") {
      if (argc != 5) return Usage("generate takes PATH PRODUCTS SALES");
      std::size_t products = 0, sales = 0;
      if (!ReadCount(argv[3], products) || !ReadCount(argv[4], sales))
        return Usage("PRODUCTS and SALES must be whole numbers, 0 or more");
      path = argv[2];
      counts = tools::GenerateDatabase(path, products, sales);
    } else if (command == "import") {
      if (argc != 4) return Usage("import takes OLD and NEW");
      return Import(argv[2], argv[3]);
    } else if (command == "copy") {
      if (argc != 4) return Usage("copy takes SOURCE and TARGET");
      return Copy(argv[2], argv[3]);
    } else {
      return Usage("unknown command");
    }
    std::printf("%s: %zu products, %zu sales\n", path.c_str(), counts.products, counts.sales);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "salesdb: %s\n", error.what());
    return kFailed;
  }
}
