// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The batched searches the first screen's lookups use (LocateEach, one scan; LocateIndexed,
// through an index) must find exactly the row Locate finds, whatever the letter case, the
// spelling or the column's collation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the raw bytes of the struct's two pointers.
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

class LocateEachTest : public testing::TestWithParam<IndexCase> {};

TEST_P(LocateEachTest, FindsWhatLocateFinds) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  {
    // The block destroys this handle before the engine opens the same file.
    Sqlite db(path);
    db.Exec(GetParam().schema);
    // Spellings that fold alike stand apart, the later ones first in the index's order.
    db.Exec(
        "INSERT INTO product100 (product_no, product_color) VALUES "
        "('p-01', 'first'), ('P-01', 'second'), ('P-02', 'x'), ('ſtar', 'long s'), "
        "('STAR', 'upper'), ('Grün', 'umlaut'), ('GRÜN', 'upper umlaut'), ('12', 'digits'), "
        "('P-02 ', 'trailing blank'), (NULL, 'null'), ('', 'empty')");
    // Adds Q-00001 to Q-05000 behind the eleven special rows, so the key q-04999 has a match near
    // the end of the table, and one that differs from the stored text in letter case.
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO product100 (product_no, product_color) "
        "SELECT printf('Q-%05d', i), 'q' FROM n");
  }
  const auto connection = engine::Connection::Open(ConnectionStringFor(path));
  const auto rows = connection->Execute("Select * from product100");
  // The keys cover several spellings of one text, a key with no row (X-9), the empty text, the
  // null value, a trailing blank that belongs to a row of its own, and the integer 12 against a
  // column that stores '12' as text.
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
    // Locate is the yardstick, so the test spells out no expected rows. Where several rows fold
    // alike, such as 'p-01' and 'P-01', the batched searches must settle on the same one.
    const auto expected = rows->Locate(0, keys[i]);
    // Turns "no row" into -1, which no row here can have, because SQLite numbers these inserted
    // rows from 1 upwards.
    const auto bookmarkOf = [](const std::optional<engine::Row>& row) {
      return row ? row->bookmark : -1;
    };
    EXPECT_EQ(bookmarkOf(each[i]), bookmarkOf(expected)) << "LocateEach, key " << i;
    // An entry is optional twice over. The outer level is empty when the index gave no answer for
    // the key, and such a key is skipped here; the inner one is empty when the answer is that no
    // row matches.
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
    // Without an index the outer optional is empty, which differs from an answer of "no such row",
    // although the row P-01 does exist.
    EXPECT_FALSE(connection->Execute("Select * from product100")->LocateIndexed(0, keys)[0]);
  }
  // The index is made between two engine connections, so the second one opens a file that already
  // has it.
  Sqlite(path).Exec("CREATE INDEX by_number ON product100(product_no)");
  const auto connection = engine::Connection::Open(ConnectionStringFor(path));
  const auto answer = connection->Execute("Select * from product100")->LocateIndexed(0, keys)[0];
  // Checks both levels: the index answered, and the answer is a row.
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(std::get<std::string>((*answer)->values[1]), "red");
}

// The collations disagree about which texts are equal: NOCASE folds ASCII letters only, so 'Grün'
// and 'GRÜN' stay apart, and RTRIM treats 'P-02' and 'P-02 ' as equal. The composite index has
// product_no as its leading column. Each name becomes part of a test name, so it must be unique
// and free of blanks.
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

// One leaf page of the table overwritten with garbage, at its start, in its middle or at its
// end, with and without an index: each search finds every product on the sound pages and none
// of those on the damaged one (the rows another program cannot read by their rowid).
struct DamagedCase {
  const char* name;
  double where;  // the damaged leaf, as a fraction of the leaves in order
  bool indexed;
};
void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

class SearchOverADamagedPage : public testing::TestWithParam<DamagedCase> {};

TEST_P(SearchOverADamagedPage, MissesOnlyTheRowsOnIt) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  constexpr int kProducts = 3000;
  int page = 0;
  int pageSize = 0;
  {
    Sqlite db(path);
    db.Exec("CREATE TABLE product100 (product_no VARCHAR(12), product_color VARCHAR(20))");
    if (GetParam().indexed) db.Exec("CREATE INDEX product_no_index ON product100(product_no)");
    db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kProducts) +
            ") INSERT INTO product100 SELECT printf('Q-%05d', i), 'q' FROM n");
    const std::vector<std::string> leaves = db.Column(
        "SELECT pageno FROM dbstat WHERE name = 'product100' AND pagetype = 'leaf' "
        "ORDER BY path");
    ASSERT_GT(leaves.size(), 8u);
    const auto at = static_cast<std::size_t>(GetParam().where * (leaves.size() - 1));
    page = std::stoi(leaves[at]);
    pageSize = std::stoi(db.Column("PRAGMA page_size").front());
  }
  std::string bytes = testsupport::ReadFile(path);
  for (int i = 0; i < pageSize; ++i)
    bytes[static_cast<std::size_t>((page - 1) * pageSize + i)] = static_cast<char>(0x5A ^ i);
  testsupport::WriteFile(path, bytes);

  std::vector<engine::Value> keys;
  std::vector<bool> readable;
  {
    Sqlite db(path);
    for (int n = 1; n <= kProducts; n += 7) {
      char key[16];
      std::snprintf(key, sizeof key, "Q-%05d", n);
      keys.emplace_back(std::string(key));
      try {
        db.Column("SELECT product_no FROM product100 WHERE rowid = " + std::to_string(n));
        readable.push_back(true);
      } catch (const std::exception&) {
        readable.push_back(false);
      }
    }
  }
  ASSERT_NE(std::count(readable.begin(), readable.end(), false), 0);
  const auto connection = engine::Connection::Open(ConnectionStringFor(path));
  const auto rows = connection->Execute("Select * from product100");
  const auto each = rows->LocateEach(0, keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = std::get<std::string>(keys[i]);
    const auto one = rows->Locate(0, keys[i]);
    EXPECT_EQ(one.has_value(), readable[i]) << key;
    EXPECT_EQ(each[i].has_value(), readable[i]) << key;
    if (one) {
      EXPECT_EQ(std::get<std::string>(one->values[0]), key);
    }
    const auto indexed = rows->LocateIndexed(0, {keys[i]});
    // The index answers for every key but those on the page, which it leaves to the search.
    if (indexed.front()) {
      EXPECT_EQ(indexed.front()->has_value(), readable[i]) << key;
    }
    if (GetParam().indexed && readable[i]) {
      EXPECT_TRUE(indexed.front()) << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchOverADamagedPage,
                         testing::Values(DamagedCase{"FirstPage", 0.0, false},
                                         DamagedCase{"MiddlePage", 0.5, false},
                                         DamagedCase{"LastPage", 1.0, false},
                                         DamagedCase{"FirstPageIndexed", 0.0, true},
                                         DamagedCase{"MiddlePageIndexed", 0.5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
