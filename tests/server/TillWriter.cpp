// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// till_writer: one till saving to the server, as a separate process for the several-tills
// tests. It saves through the engine exactly as the program does and prints a line after each
// save the server acknowledged.
//
//   till_writer LOCATION NAME sales N     adds sales NAME-1 .. NAME-N ("saved NAME-i")
//   till_writer LOCATION NAME counter N   adds 1 to product_num of the sale 'COUNTER' N times,
//                                         reading the row again after a refused save
//                                         ("incremented", "refused")
#include <cstdio>
#include <string>

#include "engine/Connection.h"
#include "engine/ConnectionString.h"

namespace {

int Sales(engine::Recordset& sales, const std::string& name, int count) {
  for (int i = 1; i <= count; ++i) {
    const std::string saleNo = name + "-" + std::to_string(i);
    sales.Insert(
        {{0, saleNo}, {1, std::string("P-") + std::to_string(i)}, {2, std::int64_t{i}}, {3, name}});
    std::printf("saved %s\n", saleNo.c_str());
    std::fflush(stdout);
  }
  return 0;
}

int Counter(engine::Recordset& sales, int count) {
  for (int done = 0; done < count;) {
    const auto row = sales.Locate(0, std::string("COUNTER"));
    if (!row) return 1;
    const std::int64_t value = std::get<std::int64_t>(row->values[2]);
    try {
      sales.Update(*row, {{2, value + 1}});
      ++done;
      std::printf("incremented\n");
    } catch (const engine::RowConflictError&) {
      std::printf("refused\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: till_writer LOCATION NAME sales|counter N\n");
    return 2;
  }
  try {
    auto connection = engine::Connection::Open(engine::ConnectionStringForLocation(argv[1]));
    auto sales = connection->Execute("Select * from Sale110");
    const std::string mode = argv[3];
    const int count = std::stoi(argv[4]);
    return mode == "sales" ? Sales(*sales, argv[2], count) : Counter(*sales, count);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "till_writer: %s\n", error.what());
    return 1;
  }
}
