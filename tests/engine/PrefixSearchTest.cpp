// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find's searches (Recordset::FindPrefixIndexed through an index, FindPrefix by reading)
// give the first row, from a bookmark on in either direction, whose text begins with the prefix
// as the lookups compare it, whatever the letter case, the column's collation or its index;
// the prefix is taken literally.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "platform/Text.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ConnectionStringFor;
using testsupport::Sqlite;
using testsupport::TempDir;

// One table layout to run the same searches against. The expected rows do not depend on it;
// indexed tells the test whether FindPrefixIndexed has to answer or has to decline.
struct SchemaCase {
  const char* name;
  const char* schema;
  bool indexed;  // FindPrefixIndexed answers a prefix of three characters or more
};
// GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const SchemaCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefixSearchTest : public testing::TestWithParam<SchemaCase> {};

TEST_P(PrefixSearchTest, FindsTheFirstRowThatBeginsWithThePrefix) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  {
    Sqlite db(path);
    db.Exec(GetParam().schema);
    db.Exec(
        "INSERT INTO Sale110 (product_no) VALUES ('C-111'), ('P-01'), ('c-112'), ('C-11%'), "
        "(NULL), ('C-1_1'), ('C-121'), ('p-02 '), ('P-02'), ('ſtar'), ('STAR'), (''), "
        "('C-11'), ('C-10'), ('c-11x')");
    // The fifteen rows already inserted hold rowids 1 to 15, these 3000 take 16 to 3015, and the
    // last two take 3016 and 3017. So 'Q-0002' (i = 2, rowid 17) and 'q-0002' (rowid 3017) match
    // one prefix from far ends of the table.
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Sale110 (product_no) SELECT printf('%s-%04d', CASE i % 3 WHEN 0 THEN 'c' "
        "WHEN 1 THEN 'C' ELSE 'Q' END, i) FROM n");
    db.Exec("INSERT INTO Sale110 (product_no) VALUES ('C-119'), ('q-0002')");
  }
  const auto connection = engine::Connection::Open(ConnectionStringFor(path));
  const auto rows = connection->Execute("Select * from Sale110");
  const std::vector<engine::Row> all = rows->First(100000);
  // Works out the answer by a plain scan over the rows read, to judge both searches by. For "c-11"
  // from bookmark 3, forward gives 4, back gives 1, and inclusive gives 3 itself in both
  // directions.
  const auto expected = [&](const engine::Recordset::PrefixSearch& s) {
    std::optional<engine::Bookmark> found;
    for (const engine::Row& row : all) {
      // A NULL product_no holds no string, so it matches no prefix.
      const auto* text = std::get_if<std::string>(&row.values[0]);
      if (!text || !platform::StartsWithText(*text, s.prefix)) continue;
      const engine::Bookmark b = row.bookmark;
      if (s.from && (s.forward ? (s.inclusive ? b < *s.from : b <= *s.from)
                               : (s.inclusive ? b > *s.from : b >= *s.from)))
        continue;
      // Keeps the lowest bookmark going forward and the highest going back, so the result does not
      // rest on the order of the rows in all.
      if (!found || (s.forward ? b < *found : b > *found)) found = b;
    }
    return found;
  };
  const std::vector<std::string> prefixes = {"c-11",   "C-11%", "c-1_", "c-10", "p-02 ", "Q-00",
                                             "q-0002", "star",  "zzz",  "c",    "c-1",   "C-11X"};
  // Covers no start at all, the first row, rows inside the hand-written block, one in the
  // generated block and the last row, 3017.
  const std::vector<std::optional<engine::Bookmark>> froms = {std::nullopt, 1, 3, 9, 1500, 3017};
  for (const std::string& prefix : prefixes) {
    for (const std::optional<engine::Bookmark>& from : froms) {
      for (const bool forward : {true, false}) {
        for (const bool inclusive : {false, true}) {
          engine::Recordset::PrefixSearch search;
          search.column = 0;
          search.prefix = prefix;
          search.from = from;
          search.forward = forward;
          search.inclusive = inclusive;
          SCOPED_TRACE(prefix + " from " + (from ? std::to_string(*from) : "the end") +
                       (forward ? " forward" : " back") + (inclusive ? " inclusive" : ""));
          const std::optional<engine::Bookmark> want = expected(search);
          EXPECT_EQ(rows->FindPrefix(search, {}), want);
          // The outer optional is empty when the index cannot answer; the inner one is empty when
          // it answered that no row matches, as for "zzz".
          const auto indexed = rows->FindPrefixIndexed(search);
          if (indexed) {
            EXPECT_EQ(*indexed, want);
          }
          // For "c" and "star" an indexed table may decline, but an answer it does give was
          // already compared with want.
          const bool answerable = prefix.size() >= 3 && prefix != "star";
          if (GetParam().indexed && answerable) {
            EXPECT_TRUE(indexed.has_value());
          }
          if (!GetParam().indexed) {
            EXPECT_FALSE(indexed.has_value());
          }
        }
      }
    }
  }
}

// The three indexed layouts differ in what the index orders by: the default collation, NOCASE, or
// product_no followed by a second column.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefixSearchTest,
    testing::Values(SchemaCase{"NoIndex", "CREATE TABLE Sale110 (product_no VARCHAR(15))", false},
                    SchemaCase{"Index",
                               "CREATE TABLE Sale110 (product_no VARCHAR(15)); "
                               "CREATE INDEX i ON Sale110(product_no)",
                               true},
                    SchemaCase{"NoCaseIndex",
                               "CREATE TABLE Sale110 (product_no VARCHAR(15) COLLATE NOCASE); "
                               "CREATE INDEX i ON Sale110(product_no)",
                               true},
                    SchemaCase{"CompositeIndex",
                               "CREATE TABLE Sale110 (product_no VARCHAR(15), etc VARCHAR(10)); "
                               "CREATE INDEX i ON Sale110(product_no, etc)",
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
