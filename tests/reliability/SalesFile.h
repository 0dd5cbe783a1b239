// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The sales table of a database file as another program reads it, and the log lines of the
// writer program (SalesWriter.cpp) that tell what it was told was saved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace reliability {

// sale_no, product_no, product_num, house_no, etc; a null as "<null>".
using SaleRow = std::vector<std::string>;
// The rows by sale number.
using SaleTable = std::map<std::string, SaleRow>;

// Creates `path` with the two tables, products P-00 to P-04 and `sales` sales S-1, S-2, ...
// whose etc is "initial <n>". The journal mode is "delete" or "wal".
void CreateSalesFile(const std::string& path, int sales, const std::string& journalMode);

// The sales table of `path`, read through a connection of its own. A sale number found twice
// fails the test (the writers never reuse one).
SaleTable ReadSales(const std::string& path);
// PRAGMA integrity_check's answer ("ok" for a sound file).
std::string IntegrityOf(const std::string& path);

// One line of the writer: its fields split at the tabs.
std::vector<std::string> Fields(const std::string& line);

// A save the writer announced: a row posted (put) or a sale deleted.
struct Save {
  bool put = false;
  SaleRow row;           // for a put
  std::string previous;  // the etc the row had before a put ("-" for a new row)
  std::string sale;      // the sale number
};
// The save of a "TRY ..." or "OK ..." line; nothing for other lines.
std::optional<Save> SaveOf(const std::string& line);
// `table` with `save` applied.
SaleTable Apply(SaleTable table, const Save& save);

// The rows of a table as text, for failure messages.
std::string Describe(const SaleTable& table);

}  // namespace reliability
