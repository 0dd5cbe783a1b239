// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BenchDatabase.h"

#include <cstdlib>
#include <filesystem>

#include "tools/SalesData.h"

namespace bench {

std::string LargeDatabaseFolder() {
  const char* configured = std::getenv("BENCH_DB_DIR");
  const std::filesystem::path folder = configured ? configured : "/tmp/sales-bench";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "db2.mdb";
  // Only the file's presence is checked: after a change to kProducts, kSales or the generator, the
  // kept file must be deleted, or the benchmarks go on using the old data.
  if (!std::filesystem::exists(file)) tools::GenerateDatabase(file.string(), kProducts, kSales);
  return folder.string();
}

}  // namespace bench
