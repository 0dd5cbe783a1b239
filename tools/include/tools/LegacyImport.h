// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Converting a legacy Microsoft Access file (Jet 3 or Jet 4) into a SQLite database file the
// program reads and writes (docs/LEGACY_FILES.md has the type mapping).
//
// Every user table is copied with all its rows, its primary key and its indexes (an index
// whose definition cannot be read is left out and named in the summary). The new file
// is written under a temporary name in the target's folder, then read back through the engine
// (as the program reads it) and compared with the original value by value, table by table;
// only a file that matches in every column, kind, row and value is given the target's name.
// Any failure, a mismatch included, throws engine::Error and leaves no file behind. An existing
// file is never overwritten.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/JetFile.h"

namespace tools {

struct ImportedTable {
  std::string name;
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::size_t indexes = 0;  // the primary key counted as one
  // Indexes of the original whose definitions could not be read, named as in
  // engine::JetTable::leftOutIndexes: the copy has every row, without these indexes.
  std::vector<std::string> leftOutIndexes;
};

struct ImportSummary {
  std::vector<ImportedTable> tables;
  std::size_t rows = 0;
};

// Called once per table after its copy has been checked.
using ImportProgress = std::function<void(const ImportedTable&)>;

// Converts the legacy file `from` into the new SQLite file `to`. Throws engine::Error: `to`
// exists already, `from` is not a Jet 3 or Jet 4 file or is damaged, a column has a type that
// cannot be converted, a value differs after the copy, or the file cannot be written.
ImportSummary ImportLegacyDatabase(const std::string& from, const std::string& to,
                                   const ImportProgress& progress = {});

// The SQLite declared type a Jet column is given (the AutoNumber that is its table's whole
// primary key excepted, which becomes the table's INTEGER PRIMARY KEY). Chosen so that the
// engine reads the column back as the same kind and SQLite keeps every value as it was written.
std::string SqliteTypeFor(const engine::JetColumn& column);

}  // namespace tools
