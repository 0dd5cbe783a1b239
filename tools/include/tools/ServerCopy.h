// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Moving a shop's database between a file and a PostgreSQL server: salesdb copy SOURCE TARGET
// and salesdb create URI. Each side is a db2.mdb path (SQLite, or a legacy Access file as the
// source) or a server location (engine::IsServerLocation).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tools/SalesData.h"

namespace tools {

struct CopiedTable {
  std::string name;
  std::size_t rows = 0;
};

// Told as the copy goes: the table, the rows copied so far and the table's rows.
using CopyProgress =
    std::function<void(const std::string& table, std::size_t done, std::size_t total)>;

// Copies product100 and Sale110 from `source` to `target`, keeping the row order, in one
// transaction, then reads every value back from the target and compares it with the source.
// Never overwrites: a target file that exists, or a table of either name on the target server,
// refuses the copy. Text columns keep their declared length, widened where a stored text is
// longer (a server enforces lengths that a SQLite file only records). Throws engine::Error
// naming what failed; a copy that failed, or whose check found a difference, leaves nothing.
// A target file is written under a temporary name (FileInProgress) and takes its name once
// checked. On a server, SIGINT, SIGTERM and SIGHUP are held back from the commit until the
// check ends, and one that came meanwhile drops the tables before it ends the process: an
// interrupted copy leaves no table (before the commit, the server rolls the transaction back).
std::vector<CopiedTable> CopyDatabase(const std::string& source, const std::string& target,
                                      const CopyProgress& progress);

// Writes the demo data set (tools::CreateDemoDatabase) into new tables on the server at
// `location`, through a file in a temporary folder of its own. SIGINT, SIGTERM and SIGHUP are
// held back until it ends; one that came meanwhile leaves no table and no folder.
SalesCounts CreateDemoOnServer(const std::string& location);

}  // namespace tools
