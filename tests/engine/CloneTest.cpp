// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "engine/Connection.h"
#include "engine/Criterion.h"
#include "engine/MemoryClone_p.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Value;
using testsupport::ConnectionStringFor;
using testsupport::Sqlite;
using testsupport::TempDir;

class CloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("db2.mdb");
    // Insertion order gives the rows bookmarks 1 to 8, the numbers noted at the right, and the
    // expected orders below depend on them. The values cover ties without regard to case (rows 2
    // and 4), nulls, a quote, a '#', a non-ASCII letter and a text that looks like SQL.
    Sqlite(path_).Exec(
        "CREATE TABLE product100 (product_no VARCHAR(12), product_color VARCHAR(20), "
        "suggest_price INTEGER, [product size] TEXT);"
        "INSERT INTO product100 VALUES "
        "('P-02', 'Red', 1500, 'M'),"                           // 1
        "('p-01', 'Blue', -5, 'S'),"                            // 2
        "('O''Brien', 'Grün', NULL, 'L'),"                      // 3
        "('P-01', 'Green', 900, 'M'),"                          // 4
        "(NULL, 'Null number', 10, NULL),"                      // 5
        "('x''); DROP TABLE Sale110; --', 'Hostile', 1, 'S'),"  // 6
        "('10', 'Ten', 10, 'XL'),"                              // 7
        "('a#b', 'Hash', 2, 'S');"                              // 8
        "CREATE TABLE Sale110 (sale_no VARCHAR(14));");
    connection_ = engine::Connection::Open(ConnectionStringFor(path_));
    clone_ = connection_->Execute("Select * from product100")->OpenClone();
  }

  std::vector<engine::Bookmark> Order() const {
    std::vector<engine::Bookmark> order;
    for (std::size_t i = 0; i < clone_->RowCount(); ++i) order.push_back(clone_->RowAt(i).bookmark);
    return order;
  }

  // The bookmark of the row Find returns, or 0.
  engine::Bookmark Found(const std::string& criterion) const {
    const auto position = clone_->Find(criterion);
    // Find gives a position in the current order, which RowAt turns into a bookmark. 0 can stand
    // for no match because the bookmarks here start at 1.
    return position ? clone_->RowAt(*position).bookmark : 0;
  }

  // Members are destroyed in reverse order: the clone first, then the connection, and last the
  // directory that holds the open database file.
  TempDir dir_;
  std::string path_;
  std::unique_ptr<engine::Connection> connection_;
  std::unique_ptr<engine::Clone> clone_;
};

TEST_F(CloneTest, HoldsEveryRowInBookmarkOrderReadOnly) {
  EXPECT_EQ(clone_->RowCount(), 8u);
  EXPECT_EQ(Order(), (std::vector<engine::Bookmark>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(clone_->Sort(), "");
  for (const auto& column : clone_->Columns()) EXPECT_FALSE(column.updatable) << column.name;
  // A separate connection replaces all eight rows by one; the clone must still show the old count
  // and the old first row.
  Sqlite(path_).Exec("DELETE FROM product100; INSERT INTO product100 VALUES ('N', 'n', 1, 'S');");
  EXPECT_EQ(clone_->RowCount(), 8u) << "a clone is a static copy";
  EXPECT_EQ(clone_->RowAt(0).values[0], Value(std::string("P-02")));
}

TEST_F(CloneTest, SortsStablyWithoutRegardToCase) {
  clone_->SetSort("product_no");
  EXPECT_EQ(clone_->Sort(), "product_no");
  // null; then texts: "10", "a#b", "O'Brien", "p-01" = "P-01" (bookmark order), "P-02", "x')..."
  EXPECT_EQ(Order(), (std::vector<engine::Bookmark>{5, 7, 8, 3, 2, 4, 1, 6}));
  // Equal prices fall back to product_no: rows 5 and 7 both cost 10, and the null number of row 5
  // sorts before '10'. Descending order puts the null price of row 3 last, just as ascending order
  // puts nulls first.
  clone_->SetSort("suggest_price DESC, product_no");
  EXPECT_EQ(Order(), (std::vector<engine::Bookmark>{1, 4, 5, 7, 8, 6, 2, 3}));
  clone_->SetSort("[product size],product_no");
  EXPECT_EQ(Order(), (std::vector<engine::Bookmark>{5, 3, 4, 1, 8, 2, 6, 7}));
  clone_->SetSort("");
  EXPECT_EQ(Order(), (std::vector<engine::Bookmark>{1, 2, 3, 4, 5, 6, 7, 8}));
  try {
    clone_->SetSort("colour");
    ADD_FAILURE() << "sorted by a column that does not exist";
  } catch (const engine::Error& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot sort by 'colour': the table 'product100' has no such column");
  }
  // The refused sort leaves the empty one set before it in force.
  EXPECT_EQ(clone_->Sort(), "");
}

TEST_F(CloneTest, FindsTheFirstMatchInTheSortOrder) {
  clone_->SetSort("product_no");
  const struct {
    const char* criterion;
    engine::Bookmark found;
  } cases[] = {
      {"(product_no='P-01')", 2},  // p-01 and P-01 are equal; p-01 comes first
      {"(product_no='p-02')", 1},     {"(product_no=#O'Brien#)", 3},
      {"(product_no='O''Brien')", 3}, {"(product_no=#x'); DROP TABLE Sale110; --#)", 6},
      {"(product_no=#a#b#)", 8},      {"(product_no='10')", 7},
      {"(product_no=10)", 7},         {"(product_no='P-0')", 0},
      {"(product_no='')", 0},         {"(product_no=Null)", 0},
      {"(PRODUCT_NO='P-02')", 1},     {"(product_color='grün')", 3},
      {"(suggest_price=10)", 5},      {"(suggest_price>1000)", 1},
      {"(product_no LIKE 'p%')", 2},  {"(product_no<>'10')", 8},
      {"([product size]='xl')", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.criterion);
    EXPECT_EQ(Found(c.criterion), c.found);
  }
  Sqlite check(path_);
  EXPECT_EQ(check.Value("SELECT count(*) FROM sqlite_master WHERE name = 'Sale110'"), "1");
}

TEST_F(CloneTest, RefusesWhatItCannotDo) {
  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { clone_->Find("(product_no='P-01'"); },
       "Invalid criterion: a closing parenthesis is missing in '(product_no='P-01''"},
      {[&] { clone_->Find("(colour='Red')"); },
       "Invalid criterion: there is no column 'colour' in '(colour='Red')'"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const engine::Error& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// A lookup by a key longer than any the column could match is skipped: the bound must hold
// every text that Find could match, whatever case folding does to its length in bytes.
TEST_F(CloneTest, LongestEqualTextBoundsTheTextsAColumnCanMatch) {
  Sqlite(path_).Exec(
      "CREATE TABLE folded (t TEXT); INSERT INTO folded VALUES ('ss'), ('abc'), (NULL);");
  // The bound is four times the byte length of the longest stored text: 'XL' gives 8 and 'abc'
  // gives 12. A null adds nothing to it.
  const struct {
    const char* table;
    std::size_t column;
    std::optional<std::size_t> bound;
  } cases[] = {
      {"product100", 0, 4 * std::string("x'); DROP TABLE Sale110; --").size()},
      {"product100", 1, 4 * std::string("Null number").size()},
      {"product100", 2, std::nullopt},  // numbers: a numeric text of any length may equal one
      {"product100", 3, 8},
      {"folded", 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " column " + std::to_string(c.column));
    const auto clone = connection_->Execute(std::string("Select * from ") + c.table)->OpenClone();
    EXPECT_EQ(clone->LongestEqualText(c.column), c.bound);
  }
  // Two-byte letters that fold to one byte each match the shorter stored text, within the bound.
  const auto folded = connection_->Execute("Select * from folded")->OpenClone();
  folded->SetSort("t");
  // Each U+017F takes two bytes in UTF-8 and folds to 's', so a key of four bytes finds the stored
  // 'ss' of two. A bound equal to the stored length would wrongly skip this key.
  ASSERT_TRUE(folded->Find("(t='\u017F\u017F')"));
  EXPECT_LE(std::string("\u017F\u017F").size(), *folded->LongestEqualText(0));
}

// The search by halving must find what a scan from the first row finds, for every key: on a
// text column, and on a column without a declared type that holds numbers and texts.
TEST(CloneFind, AgreesWithAScanOnALargeSortedClone) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  {
    Sqlite db(path);
    db.Exec("CREATE TABLE product100 (product_no VARCHAR(12), k);");
    db.Exec("BEGIN");
    std::mt19937 random(7);
    const char* shapes[] = {"'P-%d'", "'p-%d'", "'%d'", "'Ü-%d'", "%d", "%d.0"};
    for (int i = 0; i < 2000; ++i) {
      char value[32];
      std::snprintf(value, sizeof value, shapes[random() % 6], static_cast<int>(random() % 1500));
      const std::string v = random() % 50 == 0 ? "NULL" : value;
      db.Exec("INSERT INTO product100 VALUES (" + v + ", " + v + ")");
    }
    db.Exec("COMMIT");
  }
  auto connection = engine::Connection::Open(ConnectionStringFor(path));
  auto clone = connection->Execute("Select * from product100")->OpenClone();
  for (const std::string column : {"product_no", "k"}) {
    clone->SetSort(column);
    const std::size_t index = column == "k" ? 1 : 0;
    const auto cursor = clone->OpenCursor("product100", clone->Columns(), {0, 1});
    const std::vector<engine::Row> byBookmark = cursor->First(clone->RowCount());
    for (int key = 0; key < 1600; key += 41) {
      const std::string number = std::to_string(key);
      for (const std::string& literal :
           {"'P-" + number + "'", "'u-" + number + "'", "'ü-" + number + "'", "'" + number + "'",
            number, number + ".0", "'" + number + ".0'"}) {
        const std::string criterion = "(" + column + "=" + literal + ")";
        const auto parsed = engine::Criterion::Parse(criterion);
        std::optional<std::size_t> scanned;
        for (std::size_t i = 0; i < clone->RowCount() && !scanned; ++i) {
          if (engine::Matches(clone->RowAt(i).values[index], parsed.op, parsed.literal))
            scanned = i;
        }
        ASSERT_EQ(clone->Find(criterion), scanned) << criterion;
        // A cursor over the clone finds the first row in bookmark order, through the
        // clone's ordering when it runs by the column, and by a scan otherwise.
        std::optional<engine::Bookmark> first;
        for (const engine::Row& row : byBookmark) {
          if (engine::Matches(row.values[index], engine::CompareOp::Equal, parsed.literal)) {
            first = row.bookmark;
            break;
          }
        }
        for (const bool ordered : {true, false}) {
          clone->SetSort(ordered ? column : "");
          const auto located = cursor->Locate(index, parsed.literal);
          ASSERT_EQ(located ? std::optional(located->bookmark) : std::nullopt, first)
              << criterion << (ordered ? " through the ordering" : " by a scan");
        }
        clone->SetSort(column);
      }
    }
  }
}

// The compact store keeps every kind of value as given, and a row left unfinished (a value of
// it failed to decode) leaves no trace.
TEST(RowStore, KeepsValuesExactlyAndWithdrawsAnUnfinishedRow) {
  engine::detail::RowStore store(4);
  const std::vector<Value> first = {std::string("Grün"), std::int64_t{-7}, 2.5,
                                    engine::Bytes{0, 1, 255}};
  store.Append(engine::Row{3, first});
  {
    // The block ends this row's life without Finish, which withdraws its two values. The next
    // block can then begin bookmark 5 again.
    auto row = store.BeginRow(5);
    row.Text("half a row");
    row.Integer(1);
  }
  {
    auto row = store.BeginRow(5);
    row.Null();
    // The length is passed because the text holds a zero byte; a view made from the bare literal
    // would end after 'a'.
    row.Text(std::string_view("a\0b", 3));
    row.Real(-0.0);
    const std::uint8_t bytes[] = {9};
    row.Blob(bytes, 1);
    row.Finish();
  }
  ASSERT_EQ(store.RowCount(), 2u);
  EXPECT_EQ(store.RowAt(0).values, first);
  EXPECT_EQ(store.RowAt(1).bookmark, 5);
  EXPECT_EQ(store.RowAt(1).values,
            (std::vector<Value>{Value{}, std::string("a\0b", 3), -0.0, engine::Bytes{9}}));
  // The stored bookmarks are 3 and 5. The first one not below 4 is at position 1, and the first
  // one above 5 would be at position 2, the end.
  EXPECT_EQ(store.LowerBound(4), 1u);
  EXPECT_EQ(store.UpperBound(5), 2u);
}

// Rows and texts beyond one storage block each, and a text larger than a block, read back as
// they were stored.
TEST(RowStore, KeepsRowsAcrossItsStorageBlocks) {
  engine::detail::RowStore store(3);
  const auto text = [](int row) {
    // Lengths repeat every 7 rows and letters every 26, so a text read from a neighbouring row
    // would not pass as the right one.
    return std::string(300 + row % 7, static_cast<char>('a' + row % 26));
  };
  const std::string huge(3 << 20, 'h');
  for (int row = 0; row < 10000; ++row) {
    auto appender = store.BeginRow(row * 2);
    appender.Integer(row);
    // The view may point into the temporary string from text(row), which ends with this statement,
    // so the store must copy the bytes during the call.
    appender.Text(row == 5000 ? std::string_view(huge) : std::string_view(text(row)));
    appender.Text("");
    if (row % 1000 == 999) continue;  // left unfinished: withdrawn
    appender.Finish();
  }
  ASSERT_EQ(store.RowCount(), 9990u);
  // Withdrawn rows take no position: row 998 is at 998, row 999 is missing, and row 1000 is at
  // 999. The position therefore advances only for finished rows, ten fewer than were begun.
  std::size_t position = 0;
  for (int row = 0; row < 10000; ++row) {
    if (row % 1000 == 999) continue;
    const engine::Row stored = store.RowAt(position++);
    ASSERT_EQ(stored.bookmark, row * 2);
    ASSERT_EQ(stored.values, (std::vector<Value>{std::int64_t{row}, row == 5000 ? huge : text(row),
                                                 std::string()}))
        << "row " << row;
  }
}

// A cursor over the clone reads the rows the clone holds, in bookmark order whatever the
// clone's ordering, long after the file has changed and the clone is gone.
TEST_F(CloneTest, ACursorOverItReadsItsRowsInBookmarkOrderNotTheFile) {
  clone_->SetSort("product_no");
  std::vector<engine::ColumnInfo> columns = clone_->Columns();
  columns.push_back(engine::ColumnInfo{});
  columns.back().name = "left_out";
  // Its columns: price, number, and one the clone does not hold.
  std::unique_ptr<engine::Recordset> cursor =
      clone_->OpenCursor("product100", {columns[2], columns[0], columns.back()}, {2, 0, -1});
  clone_.reset();
  Sqlite(path_).Exec(
      "DELETE FROM product100; INSERT INTO product100 VALUES ('N-1', 'New', 1, 'S')");
  const auto numbers = [](const std::vector<engine::Row>& rows) {
    std::vector<std::string> texts;
    for (const engine::Row& row : rows) {
      EXPECT_EQ(row.values.size(), 3u);
      EXPECT_TRUE(engine::IsNull(row.values[2]));
      texts.push_back(
          std::to_string(row.bookmark) + ":" +
          (engine::IsNull(row.values[1]) ? "null" : std::get<std::string>(row.values[1])));
    }
    return texts;
  };
  EXPECT_EQ(numbers(cursor->First(3)), (std::vector<std::string>{"1:P-02", "2:p-01", "3:O'Brien"}));
  EXPECT_EQ(numbers(cursor->Last(2)), (std::vector<std::string>{"7:10", "8:a#b"}));
  EXPECT_EQ(numbers(cursor->After(4, 2)),
            (std::vector<std::string>{"5:null", "6:x'); DROP TABLE Sale110; --"}));
  EXPECT_EQ(numbers(cursor->Before(3, 5)), (std::vector<std::string>{"1:P-02", "2:p-01"}));
  ASSERT_TRUE(cursor->Fetch(4));
  EXPECT_EQ(cursor->Fetch(4)->values[0], Value(std::int64_t{900}));
  EXPECT_FALSE(cursor->Fetch(9));
  ASSERT_TRUE(cursor->Locate(1, std::string("P-01")));
  EXPECT_EQ(cursor->Locate(1, std::string("P-01"))->bookmark, 2) << "letter case ignored";
  EXPECT_EQ(cursor->LocatePrefix(1, "o'")->bookmark, 3);
  EXPECT_FALSE(cursor->Locate(1, std::string("N-1")));
  EXPECT_FALSE(cursor->Locate(2, std::string("x")));
  EXPECT_FALSE(cursor->IsUpdatable());
  const engine::Row row = *cursor->Fetch(1);
  EXPECT_THROW(cursor->Update(row, {{0, std::int64_t{1}}}), engine::Error);
  EXPECT_THROW(cursor->Insert({}), engine::Error);
  EXPECT_THROW(cursor->Delete(row), engine::Error);
}

}  // namespace

// An ordering can be abandoned between two of its steps: the exception that stops it is passed
// on, and the clone stands in bookmark order, as before any ordering; made again, it is whole.
TEST(CloneSort, StopsBetweenStepsWhenAskedAndCanBeMadeAgain) {
  engine::detail::RowStore store(1);
  std::mt19937 random(11);
  for (int row = 0; row < 200000; ++row)
    store.Append(engine::Row{row + 1, {std::string("P-" + std::to_string(random() % 100000))}});
  engine::ColumnInfo column;
  column.name = "product_no";
  auto clone = engine::detail::MakeMemoryClone(
      "product100", {column}, std::make_shared<const engine::detail::RowStore>(std::move(store)));
  int steps = 0;
  EXPECT_THROW(clone->SetSort("product_no",
                              [&] {
                                if (++steps == 3) throw engine::Error("stopped");
                              }),
               engine::Error);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(clone->Sort(), "");
  for (std::size_t i = 0; i < clone->RowCount(); ++i)
    ASSERT_EQ(clone->RowAt(i).bookmark, static_cast<engine::Bookmark>(i + 1));
  steps = 0;
  clone->SetSort("product_no", [&] { ++steps; });
  EXPECT_GT(steps, 3) << "called all along the ordering";
  EXPECT_EQ(clone->Sort(), "product_no");
  for (std::size_t i = 1; i < clone->RowCount(); ++i)
    ASSERT_LE(std::get<std::string>(clone->ValueAt(i - 1, 0)),
              std::get<std::string>(clone->ValueAt(i, 0)));
}

// Rows stored in the order asked for keep their row order, equal keys (in any letter case)
// included, and are searched by halving as any ordering is.
TEST(CloneSort, KeepsRowsStoredInOrderAsTheyAre) {
  engine::detail::RowStore store(1);
  const std::vector<std::string> keys = {"A-1", "a-1", "B-2", "b-2", "B-2", "c-3", "D-4"};
  for (std::size_t row = 0; row < keys.size(); ++row)
    store.Append(engine::Row{static_cast<engine::Bookmark>(row + 1), {keys[row]}});
  engine::ColumnInfo column;
  column.name = "product_no";
  auto clone = engine::detail::MakeMemoryClone(
      "product100", {column}, std::make_shared<const engine::detail::RowStore>(std::move(store)));
  clone->SetSort("product_no");
  for (std::size_t i = 0; i < clone->RowCount(); ++i)
    EXPECT_EQ(clone->RowAt(i).bookmark, static_cast<engine::Bookmark>(i + 1));
  EXPECT_EQ(clone->Find("(product_no='b-2')"), std::optional<std::size_t>(2));
  const auto cursor = clone->OpenCursor("product100", clone->Columns(), {0});
  EXPECT_EQ(cursor->Locate(0, std::string("B-2"))->bookmark, 3);
}

// Bookmarks that run one after another, and then do not, and the extremes a rowid can take,
// are kept and searched as given.
TEST(RowStore, KeepsBookmarksThatRunOnAndThoseThatDoNot) {
  for (const std::vector<engine::Bookmark>& bookmarks :
       std::vector<std::vector<engine::Bookmark>>{{5, 6, 7, 8},
                                                  {5, 6, 7, 9, 10, 20},
                                                  {1, 3},
                                                  {std::numeric_limits<engine::Bookmark>::min(), 0,
                                                   1, std::numeric_limits<engine::Bookmark>::max()},
                                                  {std::numeric_limits<engine::Bookmark>::max() - 1,
                                                   std::numeric_limits<engine::Bookmark>::max()}}) {
    engine::detail::RowStore store(1);
    for (const engine::Bookmark bookmark : bookmarks)
      store.Append(engine::Row{bookmark, {Value{}}});
    if (bookmarks.back() != std::numeric_limits<engine::Bookmark>::max()) {
      auto withdrawn = store.BeginRow(bookmarks.back() + 5);  // left unfinished: no gap made
      withdrawn.Null();
    }
    ASSERT_EQ(store.RowCount(), bookmarks.size());
    for (std::size_t row = 0; row < bookmarks.size(); ++row) {
      EXPECT_EQ(store.BookmarkAt(row), bookmarks[row]);
      EXPECT_EQ(store.RowAt(row).bookmark, bookmarks[row]);
    }
    // Around every bookmark held, and beyond both ends.
    std::vector<engine::Bookmark> probes;
    for (const engine::Bookmark bookmark : bookmarks) {
      probes.push_back(bookmark);
      if (bookmark != std::numeric_limits<engine::Bookmark>::min()) probes.push_back(bookmark - 1);
      if (bookmark != std::numeric_limits<engine::Bookmark>::max()) probes.push_back(bookmark + 1);
    }
    for (const engine::Bookmark probe : probes) {
      EXPECT_EQ(
          store.LowerBound(probe),
          static_cast<std::size_t>(std::lower_bound(bookmarks.begin(), bookmarks.end(), probe) -
                                   bookmarks.begin()))
          << probe;
      EXPECT_EQ(
          store.UpperBound(probe),
          static_cast<std::size_t>(std::upper_bound(bookmarks.begin(), bookmarks.end(), probe) -
                                   bookmarks.begin()))
          << probe;
    }
  }
}
