// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared pieces of the legacy file tests: the real Access files in tests/fixtures/legacy, copies
// and damaged copies of them in a temporary directory, running salesdb, and a reader of SQLite
// files that uses the C API alone (independent of the engine under test).
#pragma once

#include <string>
#include <vector>

#include "engine/Value.h"
#include "tests/support/TestSupport.h"

namespace legacytest {

using testsupport::ConnectionStringFor;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Where the fixture files are (tests/fixtures/legacy); empty when the folder is missing.
std::string FixtureFolder();
// The fixture `name` in that folder.
std::string FixturePath(const std::string& name);

// Fails the test, saying why, when the fixture folder is missing: a checkout that lost the
// files must not pass without testing them.
#define REQUIRE_LEGACY_FIXTURES()                                                \
  do {                                                                           \
    if (legacytest::FixtureFolder().empty())                                     \
      FAIL() << "the legacy Access fixtures were not found at " LEGACY_FIXTURES; \
  } while (false)

struct LegacyFixture {
  const char* file;
  int version;                      // 3 or 4
  std::vector<std::string> tables;  // user tables, in catalog order
};
// The fixtures: Jet 3, and Jet 4 with Decimal columns, with a deleted column (whose index
// definitions libmdb misreads), with a little of everything, with compressed Unicode text.
const std::vector<LegacyFixture>& Fixtures();

using RunResult = testsupport::ProgramRun;
// Runs salesdb with `arguments`, keeping standard output and standard error together.
RunResult RunSalesdb(const std::vector<std::string>& arguments);

// Every row of `table` in the SQLite file `path`, in rowid order, each value as SQLite stores
// it (integer, real, text, blob or null). Throws std::runtime_error on any failure.
std::vector<std::vector<engine::Value>> SqliteRows(const std::string& path,
                                                   const std::string& table);

}  // namespace legacytest
