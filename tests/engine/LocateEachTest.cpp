// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The batched searches the first screen's lookups use (LocateEach, one scan; LocateIndexed,
// through an index) must find exactly the row Locate finds, whatever the letter case, the
// spelling or the column's collation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ConnectionStringFor;
using testsupport::Sqlite;
using testsupport::TempDir;

struct IndexCase {
  const char* name;
  const char* schema;  // product100's key column and any index on it
};
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

class LocateEachTest : public testing::TestWithParam<IndexCase> {};

TEST_P(LocateEachTest, FindsWhatLocateFinds) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  {
    Sqlite db(path);
    db.Exec(GetParam().schema);
    // Spellings that fold alike stand apart, the later ones first in the index's order.
    db.Exec(
        "INSERT INTO product100 (product_no, product_color) VALUES "
        "('p-01', 'first'), ('P-01', 'second'), ('P-02', 'x'), ('ſtar', 'long s'), "
        "('STAR', 'upper'), ('Grün', 'umlaut'), ('GRÜN', 'upper umlaut'), ('12', 'digits'), "
        "('P-02 ', 'trailing blank'), (NULL, 'null'), ('', 'empty')");
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO product100 (product_no, product_color) "
        "SELECT printf('Q-%05d', i), 'q' FROM n");
  }
  const auto connection = engine::Connection::Open(ConnectionStringFor(path));
  const auto rows = connection->Execute("Select * from product100");
  const std::vector<engine::Value> keys = {
      std::string("P-01"), std::string("p-01"),    std::string("P-02"),    std::string("star"),
      std::string("Star"), std::string("grün"),    std::string("12"),      std::string("X-9"),
      std::string(""),     engine::Value{},        std::string("q-04999"), std::string("P-02 "),
      std::int64_t{12},    std::string("Q-00001"),
  };
  const auto each = rows->LocateEach(0, keys);
  const auto indexed = rows->LocateIndexed(0, keys);
  ASSERT_EQ(each.size(), keys.size());
  ASSERT_EQ(indexed.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto expected = rows->Locate(0, keys[i]);
    const auto bookmarkOf = [](const std::optional<engine::Row>& row) {
      return row ? row->bookmark : -1;
    };
    EXPECT_EQ(bookmarkOf(each[i]), bookmarkOf(expected)) << "LocateEach, key " << i;
    if (indexed[i]) {
      EXPECT_EQ(bookmarkOf(*indexed[i]), bookmarkOf(expected)) << "LocateIndexed, key " << i;
    }
  }
}

TEST(LocateIndexed, AnswersOnlyThroughAnIndexOnTheColumn) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  {
    Sqlite db(path);
    db.Exec(
        "CREATE TABLE product100 (product_no VARCHAR(12), product_color VARCHAR(30));"
        "INSERT INTO product100 VALUES ('P-01', 'red')");
  }
  const std::vector<engine::Value> keys = {std::string("P-01")};
  {
    const auto connection = engine::Connection::Open(ConnectionStringFor(path));
    EXPECT_FALSE(connection->Execute("Select * from product100")->LocateIndexed(0, keys)[0]);
  }
  Sqlite(path).Exec("CREATE INDEX by_number ON product100(product_no)");
  const auto connection = engine::Connection::Open(ConnectionStringFor(path));
  const auto answer = connection->Execute("Select * from product100")->LocateIndexed(0, keys)[0];
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(std::get<std::string>((*answer)->values[1]), "red");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocateEachTest,
    testing::Values(
        IndexCase{"NoIndex",
                  "CREATE TABLE product100 (product_no VARCHAR(12), product_color VARCHAR(30))"},
        IndexCase{"Index",
                  "CREATE TABLE product100 (product_no VARCHAR(12), product_color "
                  "VARCHAR(30)); CREATE INDEX i ON product100(product_no)"},
        IndexCase{"NoCaseIndex",
                  "CREATE TABLE product100 (product_no VARCHAR(12) COLLATE "
                  "NOCASE, product_color VARCHAR(30)); CREATE INDEX i ON "
                  "product100(product_no)"},
        IndexCase{"RtrimIndex",
                  "CREATE TABLE product100 (product_no VARCHAR(12) COLLATE RTRIM, "
                  "product_color VARCHAR(30)); CREATE INDEX i ON "
                  "product100(product_no)"},
        IndexCase{"CompositeIndex",
                  "CREATE TABLE product100 (product_no VARCHAR(12), "
                  "product_color VARCHAR(30)); CREATE INDEX i ON "
                  "product100(product_no, product_color)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
