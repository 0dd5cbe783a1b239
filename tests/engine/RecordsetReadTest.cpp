// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Connection.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Bookmark;
using engine::ColumnKind;
using engine::Row;
using testsupport::ConnectionStringFor;
using testsupport::ErrorOf;
using testsupport::Sqlite;
using testsupport::TempDir;

// A table of 1000 rows with gaps in its rowids, more than several read-ahead chunks. Each
// test runs twice: on a fresh cursor, and on one whose table a clone has read whole, which
// then serves its reads from the clone's rows while the file is unchanged.
class RecordsetRead : public ::testing::TestWithParam<bool> {
 protected:
  // Builds the file through a plain SQLite handle, so the expected rowids do not come from the
  // engine under test. Deleting the multiples of 4 below 1200 removes 299 of the 1300 rows and
  // leaves 1001.
  void SetUp() override {
    path_ = dir_.File("db2.mdb");
    Sqlite db(path_);
    db.Exec(
        "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15), "
        "product_num INTEGER, house_no VARCHAR(10), etc VARCHAR(100));"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
        "INSERT INTO Sale110 SELECT printf('S%05d', i), printf('P-%02d', i % 50), i, "
        "'H1', NULL FROM n;"
        "DELETE FROM Sale110 WHERE rowid % 4 = 0 AND rowid < 1200;");
    // Up to rowid 1199, expected_[k] is k + k / 3 + 1: expected_[5] is 7, expected_[10] is 14 and
    // expected_[400] is 534. From expected_[900], which is 1200, the rowids run on without gaps.
    for (const std::string& id : db.Lines("SELECT rowid FROM Sale110 ORDER BY rowid"))
      expected_.push_back(std::stoll(id));
    connection_ = engine::Connection::Open(ConnectionStringFor(path_));
    rows_ = connection_->Execute("Select * from Sale110\r\n");
    // The clone is kept in the fixture, so it lives as long as the test that reads beside it.
    if (GetParam()) clone_ = rows_->OpenClone();
  }

  // Keeps the order of the rows, so comparing the result checks the order of a read as well as its
  // content.
  static std::vector<Bookmark> Bookmarks(const std::vector<Row>& rows) {
    std::vector<Bookmark> result;
    for (const Row& row : rows) result.push_back(row.bookmark);
    return result;
  }

  // The bookmarks at positions from up to from + count, cut at the end of the table: Expected(901,
  // 200) gives the last 100 of the 1001. from must not exceed the row count, or the two iterators
  // would form an invalid range.
  std::vector<Bookmark> Expected(std::size_t from, std::size_t count) const {
    const std::size_t end = std::min(expected_.size(), from + count);
    return {expected_.begin() + static_cast<std::ptrdiff_t>(from),
            expected_.begin() + static_cast<std::ptrdiff_t>(end)};
  }

  // Declared first and so destroyed last, after the clone, the cursor and the connection that use
  // a file in it.
  TempDir dir_;
  std::string path_;
  std::vector<Bookmark> expected_;
  std::unique_ptr<engine::Connection> connection_;
  std::unique_ptr<engine::Recordset> rows_;
  std::unique_ptr<engine::Clone> clone_;
};

TEST_P(RecordsetRead, DescribesTheTable) {
  EXPECT_EQ(rows_->TableName(), "Sale110");
  EXPECT_TRUE(rows_->IsUpdatable());
  const auto& columns = rows_->Columns();
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(columns[0].name, "sale_no");
  EXPECT_EQ(columns[0].declaredType, "VARCHAR(14)");
  EXPECT_EQ(columns[0].kind, ColumnKind::WideString);
  // The size is the number in the declared type VARCHAR(14).
  EXPECT_EQ(columns[0].size, 14);
  EXPECT_EQ(columns[2].name, "product_num");
  EXPECT_EQ(columns[2].kind, ColumnKind::Integer);
  for (const auto& column : columns) EXPECT_TRUE(column.updatable) << column.name;
}

TEST_P(RecordsetRead, WalksForwardOneRowAtATime) {
  std::vector<Bookmark> seen;
  // After starts strictly past the bookmark it is given; if it returned that row again, this loop
  // would not end. The first empty read ends the walk.
  for (auto rows = rows_->First(1); !rows.empty(); rows = rows_->After(rows[0].bookmark, 1))
    seen.push_back(rows[0].bookmark);
  EXPECT_EQ(seen, expected_);
}

TEST_P(RecordsetRead, WalksBackwardOneRowAtATime) {
  std::vector<Bookmark> seen;
  for (auto rows = rows_->Last(1); !rows.empty(); rows = rows_->Before(rows[0].bookmark, 1))
    seen.push_back(rows[0].bookmark);
  // The walk collected the bookmarks from last to first, so they are turned round before the
  // comparison.
  std::reverse(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected_);
}

TEST_P(RecordsetRead, ReadsWindowsAcrossChunkBoundariesInBothDirections) {
  EXPECT_EQ(Bookmarks(rows_->First(25)), Expected(0, 25));
  // Last gives the final rows in ascending order, not starting from the end.
  EXPECT_EQ(Bookmarks(rows_->Last(25)), Expected(expected_.size() - 25, 25));
  // Asking for more rows than the table has gives the whole table, from either end.
  EXPECT_EQ(Bookmarks(rows_->First(5000)), expected_);
  EXPECT_EQ(Bookmarks(rows_->Last(5000)), expected_);
  // The starts lie on and beside 64 and 128 and also well inside the table, and the counts reach
  // from a single row to windows of 200, so a window may begin, end or pass over a boundary.
  for (std::size_t start : {0, 50, 60, 63, 64, 100, 127, 128, 500, 900}) {
    SCOPED_TRACE(start);
    for (std::size_t count : {1, 10, 64, 200}) {
      EXPECT_EQ(Bookmarks(rows_->After(expected_[start], count)), Expected(start + 1, count));
      // Near the top fewer than count rows come before start. With start 50 and count 64 the
      // window is rows 0 to 49; with start 100 and count 10 it is rows 90 to 99. The test also
      // keeps the unsigned subtraction from wrapping.
      const std::size_t first = start >= count ? start - count : 0;
      EXPECT_EQ(Bookmarks(rows_->Before(expected_[start], count)), Expected(first, start - first));
    }
  }
  // Back and forth around one row, as a grid scrolling up and down does.
  const Bookmark middle = expected_[400];
  for (int i = 0; i < 3; ++i) {
    // Before gives the 20 nearest rows, positions 380 to 399, and After gives 401 to 420; the row
    // at 400 is in neither. Repeating the pair checks that a read in one direction does not spoil
    // what is kept for the other.
    EXPECT_EQ(Bookmarks(rows_->Before(middle, 20)), Expected(380, 20));
    EXPECT_EQ(Bookmarks(rows_->After(middle, 20)), Expected(401, 20));
  }
  // A bookmark that is not a row (a gap) still orders the rows around it.
  EXPECT_EQ(Bookmarks(rows_->After(4, 2)), (std::vector<Bookmark>{5, 6}));
  // The two rows nearest below the gap, in ascending order, and not the first two of the table.
  EXPECT_EQ(Bookmarks(rows_->Before(4, 2)), (std::vector<Bookmark>{2, 3}));
}

TEST_P(RecordsetRead, StopsAtTheEnds) {
  EXPECT_TRUE(rows_->After(expected_.back(), 5).empty());
  EXPECT_TRUE(rows_->Before(expected_.front(), 5).empty());
  // Ten rows are asked for but two are left, so a short read is a normal result and not an error.
  EXPECT_EQ(Bookmarks(rows_->After(expected_[expected_.size() - 3], 10)),
            Expected(expected_.size() - 2, 2));
  EXPECT_TRUE(rows_->First(0).empty());
  // The extreme bookmarks must simply find nothing. Stepping to the next or previous number here
  // would overflow.
  EXPECT_TRUE(rows_->After(std::numeric_limits<Bookmark>::max(), 1).empty());
  EXPECT_TRUE(rows_->Before(std::numeric_limits<Bookmark>::min(), 1).empty());
}

TEST_P(RecordsetRead, ReadsValuesAsStored) {
  const auto rows = rows_->First(1);
  ASSERT_EQ(rows.size(), 1u);
  // The first generated row, i = 1. The null in etc reads as an empty Value, and the number must
  // be given as std::int64_t, the type the cursor reads integers into.
  const std::vector<engine::Value> expected = {std::string("S00001"), std::string("P-01"),
                                               std::int64_t{1}, std::string("H1"), engine::Value{}};
  EXPECT_EQ(rows[0].values, expected);
}

TEST_P(RecordsetRead, FetchReadsTheRowAsItStandsNow) {
  const Bookmark target = expected_[10];
  // Reads the target's neighbourhood first, so that the row could already be in memory when the
  // file changes.
  rows_->First(100);
  // The temporary handle stands for another program; it is gone at the end of the statement,
  // before the cursor reads again.
  Sqlite(path_).Exec("UPDATE Sale110 SET etc = 'changed' WHERE rowid = " + std::to_string(target));
  const auto row = rows_->Fetch(target);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->values[4], engine::Value(std::string("changed")));
  // The walk must agree with Fetch: After may not go on serving the row as it was in the first
  // read.
  EXPECT_EQ(rows_->After(expected_[9], 1).at(0).values[4], engine::Value(std::string("changed")));
  Sqlite(path_).Exec("DELETE FROM Sale110 WHERE rowid = " + std::to_string(target));
  EXPECT_FALSE(rows_->Fetch(target));
  // With position 10 deleted, the row that follows position 9 is the one at position 11.
  EXPECT_EQ(Bookmarks(rows_->After(expected_[9], 1)), Expected(11, 1));
  // The 1001 rows less the deleted one leave exactly the 1000 asked for.
  EXPECT_EQ(Bookmarks(rows_->First(1000)).size(), expected_.size() - 1);
}

TEST_P(RecordsetRead, LocatesRowsWithoutRegardToCase) {
  // Rows beyond the first scan chunk too.
  Sqlite(path_).Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO Sale110 (sale_no, product_no) SELECT printf('T%05d', i), 'Q' FROM n;"
      "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES ('Z1', 'Grün-7', 99999);");
  // The match lies behind more than 6000 other rows, and its Ü differs in case from the stored ü,
  // so folding ASCII letters alone would miss it.
  const auto found = rows_->Locate(1, std::string("GRÜN-7"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->values[0], engine::Value(std::string("Z1")));
  const auto prefix = rows_->LocatePrefix(1, "grü");
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix->bookmark, found->bookmark);
  // The column holds an integer while the value sought is text; the two are compared as text.
  const auto number = rows_->Locate(2, std::string("99999"));
  ASSERT_TRUE(number);
  EXPECT_EQ(number->bookmark, found->bookmark);
  // No other product_num begins with 9999: the generated ones end at 1300 and the 5000 added rows
  // leave it null.
  EXPECT_EQ(rows_->LocatePrefix(2, "9999")->bookmark, found->bookmark);
  // 'P-01' comes back every 50 generated rows; the first of them in rowid order is the answer.
  EXPECT_EQ(rows_->Locate(1, std::string("p-01"))->bookmark, expected_[0]);
  EXPECT_EQ(rows_->LocatePrefix(4, ""), std::nullopt);  // etc holds only nulls
  EXPECT_EQ(rows_->Locate(1, std::string("nothing")), std::nullopt);
  // Seeking a null finds nothing, although etc is null in all the rows.
  EXPECT_EQ(rows_->Locate(4, engine::Value{}), std::nullopt);
}

// Bool() gives false and then true, the two states that SetUp reads through GetParam.
INSTANTIATE_TEST_SUITE_P(Cursor, RecordsetRead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "AfterAClone" : "Fresh";
                         });

// The same table on a cursor whose table a clone has read.
class RecordsetAfterAClone : public RecordsetRead {};
// With true as the sole parameter, clone_ is set in each test of this suite. The tests of
// RecordsetRead are not repeated here, because GoogleTest registers a TEST_P for the fixture it
// names and not for classes derived from it.
INSTANTIATE_TEST_SUITE_P(Cursor, RecordsetAfterAClone, ::testing::Values(true));

// Once a clone has read the table, a walk is served from memory: it goes on while another
// program holds the file locked, where a read of the file would wait and fail.
TEST_P(RecordsetAfterAClone, AWalkReadsNothingFromTheFile) {
  // Must come before the lock is taken, since First asks the file whether it has changed. The walk
  // then goes on from this row with After.
  const auto first = rows_->First(1);
  ASSERT_EQ(first.size(), 1u);
  // Keeps the failing read further down short: it gives up after about 50 ms.
  connection_->SetBusyTimeout(50);
  Sqlite locker(path_);
  locker.Exec("BEGIN EXCLUSIVE; UPDATE Sale110 SET etc = 'locked' WHERE rowid = 1;");
  std::vector<Bookmark> seen{first[0].bookmark};
  for (auto rows = rows_->After(seen.back(), 1); !rows.empty(); rows = rows_->After(seen.back(), 1))
    seen.push_back(rows[0].bookmark);
  EXPECT_EQ(seen, expected_);
  // Before is served from memory in the same way: positions 7, 8 and 9 come before position 10.
  EXPECT_EQ(Bookmarks(rows_->Before(expected_[10], 3)), Expected(7, 3));
  // Whether the file changed cannot be known under the lock: First asks the file, and fails.
  EXPECT_NE(ErrorOf([&] { rows_->First(1); }).find("locked"), std::string::npos);
  // The rollback takes back the change to row 1, so the file is again as the clone read it.
  locker.Exec("ROLLBACK;");
  EXPECT_EQ(Bookmarks(rows_->First(3)), Expected(0, 3));
}

// The clone's rows stand in for the file only while nothing changed it: a change by another
// program, or a save through this connection, shows at the next First, Last, Fetch or locate,
// and the next clone reads the table again. A clone already made keeps its rows.
TEST_P(RecordsetAfterAClone, ShowsEveryChangeMadeSinceTheCloneReadTheTable) {
  const Bookmark target = expected_[5];
  // Reads column etc of the target through Fetch. value() throws if the row is gone, so a missing
  // row fails the test instead of giving undefined behaviour.
  const auto targetValue = [&](engine::Recordset& rows) {
    return rows.Fetch(target).value().values[4];
  };
  EXPECT_EQ(targetValue(*rows_), engine::Value{});
  Sqlite(path_).Exec("UPDATE Sale110 SET etc = 'other program' WHERE rowid = " +
                     std::to_string(target));
  EXPECT_EQ(targetValue(*rows_), engine::Value(std::string("other program")));
  EXPECT_EQ(rows_->First(10).at(5).values[4], engine::Value(std::string("other program")));
  // Locate searches the changed rows as well, still without regard to letter case.
  EXPECT_EQ(rows_->Locate(4, std::string("Other Program"))->bookmark, target);

  // Made after the update and before the deletion, so it holds all 1001 rows; the clone opened
  // after the deletion counts 1000.
  auto clone = rows_->OpenClone();
  Sqlite(path_).Exec("DELETE FROM Sale110 WHERE rowid = " + std::to_string(expected_.back()));
  EXPECT_EQ(rows_->Last(1).at(0).bookmark, expected_[expected_.size() - 2]);
  EXPECT_EQ(clone->RowCount(), expected_.size());
  EXPECT_EQ(rows_->OpenClone()->RowCount(), expected_.size() - 1);

  // A save through another cursor on the same connection.
  auto other = connection_->Execute("Select * from Sale110");
  // Fetched afresh, because Update refuses a row that no longer matches the file.
  const Row original = other->Fetch(target).value();
  other->Update(original, {{4, std::string("same connection")}});
  EXPECT_EQ(targetValue(*rows_), engine::Value(std::string("same connection")));
  EXPECT_EQ(rows_->LocatePrefix(4, "SAME")->bookmark, target);
  // This clone dates from SetUp, before either change to the row, so etc is still null. RowAt
  // takes a position, not a bookmark: position 5 is the row with bookmark 7.
  EXPECT_EQ(clone_->RowAt(5).values[4], engine::Value{});
}

// Commands are run against a schema of awkward objects: a view, a WITHOUT ROWID table, a name that
// contains a quote, and tables whose columns take over some or all of SQLite's names for the
// rowid.
class RecordsetCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("db2.mdb");
    Sqlite db(path_);
    db.Exec(
        "CREATE TABLE product100 (product_no VARCHAR(12));"
        "CREATE TABLE keyed (k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;"
        "CREATE VIEW products AS SELECT * FROM product100;"
        "CREATE TABLE \"odd \"\"name\" (a TEXT);"
        "CREATE TABLE hidden (rowid TEXT, _rowid_ TEXT, oid TEXT);"
        "CREATE TABLE shadow (rowid TEXT, v TEXT);"
        "INSERT INTO shadow VALUES ('not the rowid', 'x');");
    connection_ = engine::Connection::Open(ConnectionStringFor(path_));
  }

  TempDir dir_;
  std::string path_;
  std::unique_ptr<engine::Connection> connection_;
};

TEST_F(RecordsetCommand, AcceptsSelectAllInItsSpellings) {
  // Letter case, blanks, line breaks, a closing semicolon and the style of quoting may vary.
  // TableName gives the name as the table was created, so PRODUCT100 comes back as product100.
  for (const char* command :
       {"Select * from product100\r\n", "SELECT * FROM PRODUCT100",
        "  select  *  from\r\n"
        "product100 ;  ",
        "select*from product100", "Select * from [product100]", "Select * from \"Product100\""}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(connection_->Execute(command)->TableName(), "product100");
  }
  // Inside brackets the quote stands for itself, whereas the SQL string in SetUp has to double it.
  EXPECT_EQ(connection_->Execute("Select * from [odd \"name]")->TableName(), "odd \"name");
}

TEST_F(RecordsetCommand, RejectsOtherCommandsAndMissingTables) {
  // The form of the command is checked before the table is looked up: "Select * from a; drop table
  // product100" is refused as unsupported, not because table a is missing. The message quotes the
  // command without its trailing line break.
  const struct {
    const char* command;
    std::string message;
  } cases[] = {
      {"Select product_no from product100",
       "The command 'Select product_no from product100' is not supported; only 'Select * "
       "from <table>' can be run"},
      {"Delete from product100\r\n",
       "The command 'Delete from product100' is not supported; only 'Select * from <table>' "
       "can be run"},
      {"Select * from product100 where 1=1",
       "The command 'Select * from product100 where 1=1' is not supported; only 'Select * "
       "from <table>' can be run"},
      {"Select * from a; drop table product100",
       "The command 'Select * from a; drop table product100' is not supported; only 'Select * "
       "from <table>' can be run"},
      {"", "The command '' is not supported; only 'Select * from <table>' can be run"},
      {"Select * from nosuch",
       "The table 'nosuch' does not exist in the database file '" + path_ + "'"},
      {"Select * from products",
       "'products' in the database file '" + path_ + "' is a view, not a table"},
      {"Select * from keyed",
       "The table 'keyed' cannot be opened: it is a WITHOUT ROWID table, whose rows have no "
       "stable identity"},
      {"Select * from hidden",
       "The table 'hidden' cannot be opened: its columns named rowid, _rowid_ and oid hide "
       "the row identity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(ErrorOf([&] { connection_->Execute(c.command); }), c.message);
  }
}

TEST_F(RecordsetCommand, ReachesTheRowidBehindAColumnNamedRowid) {
  auto rows = connection_->Execute("Select * from shadow");
  const auto first = rows->First(1);
  ASSERT_EQ(first.size(), 1u);
  // The bookmark is the real row identity, 1, although the name rowid refers to the text column
  // here. SQLite still reaches the identity through _rowid_ or oid, which this table leaves free,
  // unlike hidden.
  EXPECT_EQ(first[0].bookmark, 1);
  EXPECT_EQ(first[0].values[0], engine::Value(std::string("not the rowid")));
}

struct BadValueCase {
  const char* name;
  const char* declared;
  std::string stored;  // SQL expression
  std::string what;    // what the report says the column holds
};

// One value that does not fit its column costs only itself: every read gives the row with
// that value blank, the clone is made, searches of other rows work, and the value is
// reported once however often it is read.
TEST(RecordsetValues, AStoredValueThatDoesNotFitItsColumnReadsAsBlankAndIsReportedOnce) {
  // The two integers lie just outside or well beyond the range -2147483648 to 2147483647. The
  // 50-character text is reported as its first 40 characters followed by dots.
  const BadValueCase cases[] = {
      {"empty text in INTEGER", "INTEGER", "''", "'', which is not a whole number"},
      {"text in INTEGER", "INTEGER", "'abc'", "'abc', which is not a whole number"},
      {"beyond 32 bits", "INTEGER", "3000000000",
       "3000000000, which does not fit in a 32-bit integer"},
      {"below 32 bits", "INT", "-2147483649",
       "-2147483649, which does not fit in a 32-bit integer"},
      {"fraction", "INTEGER", "12.5", "12.5, which is not a whole number"},
      {"bytes in SMALLINT", "SMALLINT", "X'0102'", "binary data, which is not a whole number"},
      {"bytes in VARCHAR", "VARCHAR(10)", "X'0102'", "binary data, not text"},
      {"long text shown cut", "INTEGER", "'" + std::string(50, 'x') + "'",
       "'" + std::string(40, 'x') + "...', which is not a whole number"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("db2.mdb");
    // The misfit is row 2, between two rows that fit, so reads and searches have to pass over it
    // in both directions.
    Sqlite(path).Exec(std::string("CREATE TABLE Sale110 (k TEXT, v ") + c.declared +
                      "); INSERT INTO Sale110 VALUES ('fine', 1), ('bad', " + c.stored +
                      "), ('after', 3);");
    auto connection = engine::Connection::Open(ConnectionStringFor(path));
    auto rows = connection->Execute("Select * from Sale110");
    const std::vector<Row> all = rows->First(3);
    ASSERT_EQ(all.size(), 3u);
    // The rest of the row is intact; just the misfit is an empty Value, while stored keeps what
    // the file really holds.
    EXPECT_EQ(all[1].values, (std::vector<engine::Value>{std::string("bad"), engine::Value{}}));
    ASSERT_EQ(all[1].stored.size(), 1u) << "the row keeps the value as stored";
    EXPECT_EQ(all[1].stored[0].column, 1u);
    EXPECT_EQ(rows->Fetch(2)->values, all[1].values);
    EXPECT_EQ(rows->Last(3).size(), 3u);
    EXPECT_EQ(rows->After(1, 5).size(), 2u);
    EXPECT_EQ(rows->Before(3, 5).size(), 2u);
    // The search compares row 2 on its way to row 3 and must not stop there.
    EXPECT_EQ(rows->Locate(0, std::string("AFTER"))->bookmark, 3);
    auto clone = rows->OpenClone();
    ASSERT_EQ(clone->RowCount(), 3u);
    EXPECT_EQ(clone->ValueAt(1, 1), engine::Value{});
    EXPECT_EQ(clone->RowAt(1).stored.size(), 1u);
    // First, Fetch, Last, After, Before and the clone have all met the value by now, yet there is
    // a single report.
    EXPECT_EQ(rows->TakeValueReports(),
              std::vector<std::string>{"Table 'Sale110', row 2: column 'v' holds " + c.what +
                                       "; it is shown as blank"});
    // Taking the reports empties the list but does not forget which values were reported, so
    // reading the row again adds nothing.
    rows->First(3);
    rows->OpenClone();
    EXPECT_TRUE(rows->TakeValueReports().empty()) << "each value is reported once";
  }
}

TEST(RecordsetValues, ReadsTheValuesThatFit) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  // The integers are the two limits of the 32-bit range. 7.0 becomes the integer 7, since SQLite's
  // NUMERIC affinity converts a real without a fraction. Column x has no declared type and holds
  // text in one row and a number in the other.
  Sqlite(path).Exec(
      "CREATE TABLE t (i INTEGER, w TINYINT, n NUMERIC(5,0), s VARCHAR(5), r REAL, b BLOB, "
      "x);"
      "INSERT INTO t VALUES (2147483647, 255, 12345, CAST(X'610062' AS TEXT), 1.5, X'00FF', "
      "'any');"
      "INSERT INTO t VALUES (-2147483648, NULL, 7.0, '', NULL, X'', 42);");
  auto connection = engine::Connection::Open(ConnectionStringFor(path));
  // The cursor is a temporary and is gone after this statement; the rows hold their own values.
  auto rows = connection->Execute("Select * from t")->First(2);
  ASSERT_EQ(rows.size(), 2u);
  using engine::Value;
  // The text contains a NUL byte, so the string needs its length, 3; built without it, it would
  // end after the first letter.
  EXPECT_EQ(rows[0].values, (std::vector<Value>{std::int64_t{2147483647}, std::int64_t{255},
                                                std::int64_t{12345}, std::string("a\0b", 3), 1.5,
                                                engine::Bytes{0, 0xFF}, std::string("any")}));
  // Empty text and empty bytes stay distinct from null: s gives an empty string and b empty bytes,
  // while w and r give an empty Value.
  EXPECT_EQ(rows[1].values,
            (std::vector<Value>{std::int64_t{-2147483648LL}, Value{}, std::int64_t{7},
                                std::string(), Value{}, engine::Bytes{}, std::int64_t{42}}));
}

TEST(RecordsetValues, AnEmptyTableHasNoRows) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  Sqlite(path).Exec("CREATE TABLE product100 (product_no VARCHAR(12));");
  auto connection = engine::Connection::Open(ConnectionStringFor(path));
  auto rows = connection->Execute("Select * from product100");
  EXPECT_TRUE(rows->First(10).empty());
  EXPECT_TRUE(rows->Last(10).empty());
  EXPECT_TRUE(rows->After(0, 10).empty());
  // An empty prefix would match any text, but there is no row to give.
  EXPECT_FALSE(rows->LocatePrefix(0, ""));
  EXPECT_EQ(rows->OpenClone()->RowCount(), 0u);
}

TEST(RecordsetValues, ResultSetsOutliveTheirConnection) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  Sqlite(path).Exec("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');");
  auto connection = engine::Connection::Open(ConnectionStringFor(path));
  auto rows = connection->Execute("Select * from t");
  // The recordset must keep what it reads through alive by itself, since its creator is destroyed
  // before the first read.
  connection.reset();
  EXPECT_EQ(rows->First(5).size(), 1u);
}

}  // namespace
