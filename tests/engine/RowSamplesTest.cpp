// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The record position's count (Recordset::SampleRows) walks the sales table in short runs, so
// that another writer (this till's own saves, another till) commits between two of them in
// the rollback journal modes, where a reader's shared lock bars every commit; and a stop asked
// for between two runs ends the walk.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "engine/Connection.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ConnectionStringFor;
using testsupport::Sqlite;
using testsupport::TempDir;

constexpr int kSales = 200000;

class RowSamplesTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("db2.mdb");
    Sqlite db(path_);
    db.Exec("CREATE TABLE Sale110 (sale_no VARCHAR(10), product_no VARCHAR(12))");
    db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kSales) + ") INSERT INTO Sale110 (product_no) SELECT 'P-01' FROM n");
  }
  TempDir dir_;
  std::string path_;
};

// Regression: the count held the file's shared lock for its whole walk, half a second at ten
// million sales, and every save waited for it.
TEST_F(RowSamplesTest, AnotherWriterCommitsBetweenTwoRunsOfTheWalk) {
  const auto connection = engine::Connection::Open(ConnectionStringFor(path_));
  const auto cursor = connection->Execute("Select * from Sale110");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &writer), SQLITE_OK);
  sqlite3_busy_timeout(writer, 0);  // a commit barred by the walk's lock fails at once
  int asked = 0, committed = 0;
  const auto samples = cursor->SampleRows(4096, [&] {
    if (asked++ == 1 && sqlite3_exec(writer, "INSERT INTO Sale110 (product_no) VALUES ('P-02')",
                                     nullptr, nullptr, nullptr) == SQLITE_OK)
      ++committed;
    return false;
  });
  sqlite3_close(writer);
  ASSERT_TRUE(samples.has_value());
  EXPECT_GT(asked, 2) << "the walk is made of several runs";
  EXPECT_EQ(committed, 1) << "a sale saved between two runs is committed at once";
  EXPECT_EQ(samples->count, static_cast<std::uint64_t>(kSales) + 1)
      << "the sale saved behind the walk is counted";
  EXPECT_EQ(samples->bookmarks.size(), (samples->count + 4095) / 4096);
}

TEST_F(RowSamplesTest, AStopAskedForBetweenTwoRunsEndsTheWalk) {
  const auto connection = engine::Connection::Open(ConnectionStringFor(path_));
  const auto cursor = connection->Execute("Select * from Sale110");
  int asked = 0;
  EXPECT_FALSE(cursor->SampleRows(4096, [&] { return ++asked == 2; }).has_value());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(cursor->SampleRows(4096)->count, static_cast<std::uint64_t>(kSales));
}

}  // namespace
