// salesdb: writes sales databases for the program and its benchmarks.
//
//   salesdb create PATH                      the demo data set
//   salesdb generate PATH PRODUCTS SALES     a generated data set of the given size
//
// Exit codes: 0 done, 1 the file could not be written (it exists already, or an error),
// 2 wrong usage.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/Value.h"
#include "tools/SalesData.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage(const char* why) {
  std::fprintf(stderr,
               "salesdb: %s\n"
               "usage: salesdb create PATH\n"
               "       salesdb generate PATH PRODUCTS SALES\n",
               why);
  return kUsage;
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
      counts = tools::CreateDemoDatabase(path);
    } else if (command == "generate") {
      if (argc != 5) return Usage("generate takes PATH PRODUCTS SALES");
      std::size_t products = 0, sales = 0;
      if (!ReadCount(argv[3], products) || !ReadCount(argv[4], sales))
        return Usage("PRODUCTS and SALES must be whole numbers, 0 or more");
      path = argv[2];
      counts = tools::GenerateDatabase(path, products, sales);
    } else {
      return Usage("unknown command");
    }
    std::printf("%s: %zu products, %zu sales\n", path.c_str(), counts.products, counts.sales);
    return 0;
  } catch (const engine::Error& error) {
    std::fprintf(stderr, "salesdb: %s\n", error.what());
    return kFailed;
  }
}
