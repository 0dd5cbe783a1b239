// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The read-only provider over the real Jet 3 and Jet 4 files: the tables, columns and kinds it
// lists, the rows it reads through the same cursor and clone as SQLite files, and the saves it
// refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "LegacyFixture.h"
#include "engine/Connection.h"
#include "engine/JetFile.h"
#include "tests/support/TestSupport.h"

namespace legacytest {
namespace {

using testsupport::ErrorOf;

using engine::ColumnKind;
using engine::Value;

// Each call opens a new connection owned by the caller. Many tests write Open(...)->Execute(...)
// and keep just the result: the temporary connection is destroyed at the end of that statement, so
// the rows must stay readable without it.
std::unique_ptr<engine::Connection> Open(const std::string& fixture) {
  return engine::Connection::Open(ConnectionStringFor(FixturePath(fixture)));
}

// Reads each fixture by two routes and compares them: JetFile directly, for the version, the table
// names and the row count in the definition, and a connection with a Select, for the rows that
// really come out.
TEST(LegacyProvider, ListsTheUserTablesOfEveryFixture) {
  REQUIRE_LEGACY_FIXTURES();
  for (const LegacyFixture& fixture : Fixtures()) {
    // Adds the fixture's name to any failure inside the loop, since the checks below are the same
    // lines for all files.
    SCOPED_TRACE(fixture.file);
    engine::JetFile file(FixturePath(fixture.file));
    EXPECT_EQ(file.Version(), fixture.version);
    // The lists are compared whole, so an extra table, such as a system table slipping through,
    // fails as surely as a missing one.
    EXPECT_EQ(file.TableNames(), fixture.tables);
    // Every table opens through the connection and reads as many rows as its definition says.
    const auto connection = Open(fixture.file);
    EXPECT_TRUE(connection->IsReadOnly());
    for (const std::string& table : fixture.tables) {
      // The brackets set the table name off from the rest of the command, and the line break at
      // the end must not become part of it: TableName() has to return the bare name.
      const auto rows = connection->Execute("Select * from [" + table + "]\r\n");
      EXPECT_EQ(rows->TableName(), table);
      EXPECT_FALSE(rows->IsUpdatable());
      // First returns at most the number of rows asked for, so the limit must stay above the row
      // count of the largest fixture table. A bigger fixture would fail here although it was read
      // correctly.
      EXPECT_EQ(rows->First(100000).size(), file.ReadTable(table).rowCount) << table;
    }
  }
}

// An index libmdb misreads (no key column, here after a column was deleted) is left out and
// named; the table, its other index and its rows read as in any file.
TEST(LegacyProvider, LeavesOutOnlyTheIndexThatCannotBeRead) {
  REQUIRE_LEGACY_FIXTURES();
  engine::JetFile file(FixturePath("jet4-delcol.mdb"));
  // ReadTable must not throw for the damaged index: the definition comes back usable, with the
  // trouble recorded in leftOutIndexes.
  const engine::JetTable table = file.ReadTable("Table1");
  // The recorded names carry their own single quotes, while the name of an index that was read,
  // checked below, has none.
  EXPECT_EQ(table.leftOutIndexes, std::vector<std::string>{"'id2'"});
  // ASSERT rather than EXPECT, because the next lines take element 0 and would read past the end
  // of an empty list.
  ASSERT_EQ(table.indexes.size(), 1u);
  EXPECT_EQ(table.indexes[0].name, "id");
  ASSERT_EQ(table.indexes[0].keys.size(), 1u);
  // A key refers to its column by position in table.columns, not by name. Looking the name up
  // through that position shows that the numbering still fits after a column was deleted.
  EXPECT_EQ(table.columns[table.indexes[0].keys[0].column].name, "id");
  const auto rows = Open("jet4-delcol.mdb")->Execute("Select * from Table1");
  const std::vector<engine::Row> read = rows->First(10);
  ASSERT_EQ(read.size(), 2u);
  // Comparing the whole row checks the types with the values: whole numbers must arrive as
  // std::int64_t and text as std::string. It also fails if the deleted column left a gap or a
  // fifth value behind.
  EXPECT_EQ(read[1].values, (std::vector<Value>{std::int64_t{3}, std::int64_t{5},
                                                std::string("bar"), std::string("bar2")}));
}

// One expected column. The size is a number of characters for WideString and 0 for the other kinds
// listed in this test.
struct ColumnCase {
  const char* name;
  ColumnKind kind;
  int size;
};

// A table and its columns in the order the cursor must list them; the comparison goes by position,
// so the order of the entries matters.
struct TableCase {
  const char* fixture;
  const char* table;
  std::vector<ColumnCase> columns;
};

// Runs a Select on small tables and compares name, kind and size column by column, then looks up
// chosen columns of a wide table by name. Only the column descriptions are checked here; the
// values have tests of their own below.
TEST(LegacyProvider, MapsJetTypesToColumnKinds) {
  REQUIRE_LEGACY_FIXTURES();
  const TableCase cases[] = {
      {"jet3-testV1997.mdb",
       "table1",  // letter case ignored
       {{"A", ColumnKind::WideString, 50},
        {"B", ColumnKind::WideString, 100},
        {"C", ColumnKind::Word, 0},      // Byte
        {"D", ColumnKind::SmallInt, 0},  // Integer
        {"E", ColumnKind::Integer, 0},   // Long Integer
        {"F", ColumnKind::Float, 0},     // Double
        {"G", ColumnKind::DateTime, 0},
        {"H", ColumnKind::BCD, 0},        // Currency
        {"I", ColumnKind::Boolean, 0}}},  // Yes/No
      {"jet3-testV1997.mdb",
       "Table3",
       {{"a", ColumnKind::AutoInc, 0}, {"b", ColumnKind::WideString, 50}}},
      {"jet3-testV1997.mdb",
       "Table4",
       {{"name", ColumnKind::WideString, 50}, {"data", ColumnKind::Guid, 0}}},
      {"jet4-decimal.mdb",
       "test",
       {{"col1", ColumnKind::Memo, 0},
        {"col2", ColumnKind::BCD, 0},  // Decimal(18,0): too many digits for Integer
        {"col3", ColumnKind::BCD, 0},
        {"col4", ColumnKind::BCD, 0},
        {"col5", ColumnKind::BCD, 0},
        {"col6", ColumnKind::BCD, 0},
        {"col7", ColumnKind::BCD, 0}}},
      {"jet4-unicode.mdb",
       "Table",
       {{"ID", ColumnKind::AutoInc, 0}, {"Unicode", ColumnKind::WideString, 255}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.table);
    // The names go in without brackets or quotes, so this also covers the plain form of the
    // command, even for a table called Table.
    const auto rows = Open(c.fixture)->Execute(std::string("Select * from ") + c.table);
    const auto& columns = rows->Columns();
    // Stops the test on a different count, since the loop below uses one index for both lists.
    ASSERT_EQ(columns.size(), c.columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].name, c.columns[i].name);
      EXPECT_EQ(columns[i].kind, c.columns[i].kind) << columns[i].name;
      EXPECT_EQ(columns[i].size, c.columns[i].size) << columns[i].name;
      // Refusing edits is a property of the columns too, not just of the row set, so that a caller
      // can tell before it tries to save.
      EXPECT_FALSE(columns[i].updatable) << columns[i].name;
    }
  }
  // Jet 4's text lengths are characters, not the bytes of UTF-16 the file counts; Memo, OLE,
  // Date/Time and Double as named.
  const auto project = Open("jet4-test2.mdb")->Execute("Select * from MSP_PROJECTS");
  // Keyed by name because the table is wide and just a few columns matter. Looking up a name that
  // is absent inserts an entry of kind zero and size 0 instead of failing, so the names below must
  // be spelled exactly as in the file.
  std::map<std::string, std::pair<ColumnKind, int>> kinds;
  for (const auto& column : project->Columns()) kinds[column.name] = {column.kind, column.size};
  // 255 characters take 510 bytes in UTF-16, so a size of 510 here would mean that the byte count
  // was passed through without halving.
  EXPECT_EQ(kinds["PROJ_NAME"], std::make_pair(ColumnKind::WideString, 255));
  EXPECT_EQ(kinds["PROJ_PROP_AUTHOR"], std::make_pair(ColumnKind::Memo, 0));
  EXPECT_EQ(kinds["RESERVED_BINARY_DATA"], std::make_pair(ColumnKind::Blob, 0));
  EXPECT_EQ(kinds["PROJ_INFO_START_DATE"], std::make_pair(ColumnKind::DateTime, 0));
  EXPECT_EQ(kinds["PROJ_OPT_DEF_STD_RATE"], std::make_pair(ColumnKind::Float, 0));
  EXPECT_EQ(kinds["PROJ_OPT_CURRENCY_DIGITS"], std::make_pair(ColumnKind::SmallInt, 0));
  EXPECT_EQ(kinds["PROJ_IS_RES_POOL"], std::make_pair(ColumnKind::Boolean, 0));
}

// Compares two complete rows, one with zeros in its numeric columns and one with distinct values,
// so that a value taken from the wrong column or with the wrong width shows up.
TEST(LegacyProvider, ReadsJet3RowsWithTheirValues) {
  REQUIRE_LEGACY_FIXTURES();
  const auto rows = Open("jet3-testV1997.mdb")->Execute("Select * from Table1");
  const std::vector<engine::Row> read = rows->First(10);
  ASSERT_EQ(read.size(), 2u);
  // Bookmarks number the rows from 1 in reading order, while the vector counts from 0.
  EXPECT_EQ(read[0].bookmark, 1);
  EXPECT_EQ(read[1].bookmark, 2);
  using Values = std::vector<Value>;
  using Text = std::string;
  // Zeros in the file must arrive as values, not as nulls. Date/Time and Currency come as text,
  // Currency with four decimals even for zero, and Yes/No as the integer 0 or 1.
  EXPECT_EQ(read[0].values,
            Values({Text("a"), Text("b"), std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, 0.0,
                    Text("1981-12-12 00:00:00"), Text("0.0000"), std::int64_t{0}}));
  // The Currency value 3.5 must read "3.5000". Carrying it as text keeps its decimal digits exact,
  // where the Double beside it is compared as a floating-point number.
  EXPECT_EQ(read[1].values, Values({Text("abcdefg"), Text("hijklmnop"), std::int64_t{2},
                                    std::int64_t{222}, std::int64_t{333333333}, 444.555,
                                    Text("1974-09-21 00:00:00"), Text("3.5000"), std::int64_t{1}}));
}

// Checks text byte for byte after its conversion to UTF-8. Nothing may be normalised, replaced or
// cut off on the way, or the strings would differ although they look alike on the screen.
TEST(LegacyProvider, ReadsCompressedUnicodeTextExactly) {
  REQUIRE_LEGACY_FIXTURES();
  // Double quotes around the table name are accepted as well as the brackets used in other tests.
  const auto rows = Open("jet4-unicode.mdb")->Execute("Select * from \"Table\"");
  const std::vector<engine::Row> read = rows->First(100);
  ASSERT_EQ(read.size(), 8u);
  // As stored: the Greek holds the letters with oxia (U+1F79, U+1F7B), and the sixth value
  // holds control characters.
  const std::string expected[] = {"only ascii chars",
                                  "ääkkösiä",
                                  "Мир",
                                  "ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα",
                                  "漢字仮名交じり文",
                                  std::string("3L9\x1D"
                                              "52\x02_AB(¥\x05!!V"),
                                  "ümlaut"};
  for (std::size_t i = 0; i < 7; ++i) {
    // The ID column counts from 1 where the array counts from 0, so index 0 belongs to ID 1.
    EXPECT_EQ(read[i].values[0], Value(std::int64_t(i + 1)));
    EXPECT_EQ(read[i].values[1], Value(expected[i]));
  }
  // The eighth holds every character from U+0001 to U+00FF, the C1 controls included.
  std::string every;
  // Builds the expected text in UTF-8: 127 characters of one byte and 128 of two make 383 bytes.
  // With 255 characters the value also fills the column, whose size is 255, to its limit. U+0000
  // is left out by starting at 1.
  for (char32_t c = 1; c <= 0xFF; ++c) {
    if (c < 0x80) {
      every.push_back(static_cast<char>(c));
    } else {
      // Two bytes are enough up to U+07FF: the upper bits go into a lead byte 0xC0, the lower six
      // into a continuation byte 0x80. For U+00E9 that gives 0xC3 and 0xA9.
      every.push_back(static_cast<char>(0xC0 | (c >> 6)));
      every.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  EXPECT_EQ(read[7].values[1], Value(every));
}

// Decimals are expected as text, so that no digit is lost in a floating-point number, and a field
// never written must be null rather than an empty string or a zero.
TEST(LegacyProvider, ReadsDecimalsExactlyAndTellsNullFromEmpty) {
  REQUIRE_LEGACY_FIXTURES();
  const auto decimals = Open("jet4-decimal.mdb")->Execute("Select * from test");
  const std::vector<engine::Row> read = decimals->First(10);
  ASSERT_EQ(read.size(), 1u);
  // These whole decimals carry no decimal point and no padding, unlike Currency with its fixed
  // four places. The sign must survive as well.
  EXPECT_EQ(read[0].values,
            std::vector<Value>({std::string("some data"), std::string("1"), std::string("0"),
                                std::string("0"), std::string("4"), std::string("-1"),
                                std::string("1")}));

  const auto project = Open("jet4-test2.mdb")->Execute("Select * from MSP_PROJECTS");
  // at(0) throws if no row was read, which ends the test there instead of reading past the vector.
  // The row is copied because First returns a temporary.
  const engine::Row row = project->First(1).at(0);
  // Pairs values with column names by their common position, so that the checks below do not
  // depend on where a column stands in this wide table.
  std::map<std::string, Value> values;
  for (std::size_t i = 0; i < project->Columns().size(); ++i)
    values[project->Columns()[i].name] = row.values[i];
  EXPECT_EQ(values["PROJ_NAME"], Value(std::string("Project1")));
  // A character outside ASCII in a short text column; in UTF-8 it is two bytes, as in this source
  // file.
  EXPECT_EQ(values["PROJ_OPT_CURRENCY_SYMBOL"], Value(std::string("£")));
  EXPECT_EQ(values["PROJ_INFO_CURRENT_DATE"], Value(std::string("2006-02-03 08:00:00")));
  EXPECT_EQ(values["PROJ_OPT_MINUTES_PER_WEEK"], Value(std::int64_t{2400}));
  EXPECT_TRUE(engine::IsNull(values["PROJ_PROP_CATEGORY"]));  // a Memo never written
  EXPECT_TRUE(engine::IsNull(values["PROJ_INFO_STATUS_DATE"]));
  // A Memo longer than its row and an OLE object spread over several pages, read whole.
  const auto& author = std::get<std::string>(values["PROJ_PROP_AUTHOR"]);
  // size() counts the bytes of the UTF-8 string, so the number guards against a lost tail as well
  // as stray bytes between the parts.
  EXPECT_EQ(author.size(), 348u);
  // rfind with position 0 looks for the text at the very start and nowhere else, so this is a test
  // for a prefix.
  EXPECT_EQ(author.rfind("Jon Iles this is a a vawesrasoih", 0), 0u);
  // std::get throws if the value holds another type, so an OLE object that came back as null or as
  // text would end the test here.
  const auto& blob = std::get<engine::Bytes>(values["RESERVED_BINARY_DATA"]);
  // With the 4096-byte pages of Jet 4, five pages hold 20480 bytes at most, so an object of this
  // length needs at least six, and the reader has to follow the whole chain.
  EXPECT_EQ(blob.size(), 22970u);
  // The length alone would not notice data that starts at the wrong offset; the first four bytes
  // do.
  EXPECT_EQ(engine::Bytes(blob.begin(), blob.begin() + 4), engine::Bytes({0x15, 0x1C, 0x2D, 0x00}));
}

// Walks the eight rows of one table through the cursor's calls and then through a clone. Bookmarks
// identify rows and run from 1 to 8; positions in the clone count from 0 and follow its sort
// order.
TEST(LegacyProvider, MovesFindsAndClonesLikeAnyCursor) {
  REQUIRE_LEGACY_FIXTURES();
  const auto rows = Open("jet4-unicode.mdb")->Execute("Select * from [Table]");
  // Reduces rows to their bookmarks, so that the expectations below show which rows came back and
  // in what order.
  const auto bookmarks = [](const std::vector<engine::Row>& read) {
    std::vector<engine::Bookmark> marks;
    for (const engine::Row& row : read) marks.push_back(row.bookmark);
    return marks;
  };
  EXPECT_EQ(bookmarks(rows->First(2)), std::vector<engine::Bookmark>({1, 2}));
  // Last returns the final rows in table order, 6, 7, 8, not counted backwards from the end.
  EXPECT_EQ(bookmarks(rows->Last(3)), std::vector<engine::Bookmark>({6, 7, 8}));
  // After and Before leave out the row of the given bookmark. The second argument is an upper
  // limit, so asking for ten rows after the sixth gives just the two that exist.
  EXPECT_EQ(bookmarks(rows->After(6, 10)), std::vector<engine::Bookmark>({7, 8}));
  EXPECT_EQ(bookmarks(rows->Before(3, 10)), std::vector<engine::Bookmark>({1, 2}));
  EXPECT_TRUE(rows->After(8, 5).empty());
  EXPECT_TRUE(rows->Before(1, 5).empty());
  // The starting bookmark need not belong to a row: -5 lies before them all, so reading begins
  // with the first.
  EXPECT_EQ(bookmarks(rows->After(-5, 1)), std::vector<engine::Bookmark>({1}));
  EXPECT_EQ(rows->Fetch(3)->values[1], Value(std::string("Мир")));
  // Bookmarks just outside 1 to 8 give an empty result, not an exception.
  EXPECT_FALSE(rows->Fetch(0));
  EXPECT_FALSE(rows->Fetch(9));

  EXPECT_EQ(rows->LocatePrefix(1, "мИ")->bookmark, 3);  // letter case ignored, Cyrillic too
  // On a numeric column the prefix is compared with the number written as text.
  EXPECT_EQ(rows->LocatePrefix(0, "5")->bookmark, 5);
  // The value sought is text while the column holds integers, so "7" must be matched across the
  // two types.
  EXPECT_EQ(rows->Locate(0, std::string("7"))->bookmark, 7);
  EXPECT_EQ(rows->Locate(1, std::string("ÜMLAUT"))->bookmark, 7);
  EXPECT_FALSE(rows->Locate(1, std::string("absent")));
  // A null as the value sought finds no row here and raises no error.
  EXPECT_FALSE(rows->Locate(1, Value{}));

  // The clone has its own sort order, so a caller can sort and search it as it would a clone from
  // a SQLite file.
  const auto clone = rows->OpenClone();
  EXPECT_EQ(clone->RowCount(), 8u);
  EXPECT_FALSE(clone->Columns()[1].updatable);
  clone->SetSort("Unicode");
  EXPECT_EQ(clone->RowAt(0).bookmark, 8);  // U+0001... sorts first
  // Find takes a filter expression and returns a position in the clone's current order, not a
  // bookmark. That is why the result goes through RowAt before the bookmark is compared; the
  // letter case of the text is ignored here too.
  const auto found = clone->Find("(Unicode = 'мир')");
  ASSERT_TRUE(found);
  EXPECT_EQ(clone->RowAt(*found).bookmark, 3);
}

// Tries insert, update and delete, and checks the message, the rows still held by the cursor and
// finally the bytes of the file itself.
TEST(LegacyProvider, RefusesEverySave) {
  REQUIRE_LEGACY_FIXTURES();
  const std::string path = FixturePath("jet4-unicode.mdb");
  // Read before the connection is opened, so that the comparison at the end also covers changes
  // made merely by opening the file.
  const std::string before = ReadFile(path);
  const auto rows = Open("jet4-unicode.mdb")->Execute("Select * from [Table]");
  // Copies the row so that it can serve both as the argument of the refused calls and as the
  // expected content afterwards.
  const engine::Row row = *rows->Fetch(1);
  // The three messages share this beginning and differ in their last words: insert and update say
  // that nothing was saved, delete that nothing was deleted.
  const std::string readOnly = "The database file '" + path +
                               "' is in the old Microsoft Access format and is open read-only";
  EXPECT_EQ(ErrorOf([&] {
              // The new value is paired with a column index, and index 1 is the text column.
              rows->Insert({{1, std::string("new")}});
            }),
            readOnly + "; nothing was saved");
  EXPECT_EQ(ErrorOf([&] {
              rows->Update(row, {{1, std::string("changed")}});
            }),
            readOnly + "; nothing was saved");
  EXPECT_EQ(ErrorOf([&] { rows->Delete(row); }), readOnly + "; nothing was deleted");
  // The refused update must not have left its value in the cursor, even though nothing reached the
  // file.
  EXPECT_EQ(rows->Fetch(1)->values, row.values);
  EXPECT_EQ(ReadFile(path), before);
}

// The notice has to tell the user what the file is, that it is read-only and which command
// converts it. The checks look for parts of the text, so the wording around them may change
// freely.
TEST(LegacyProvider, ExplainsItselfOnceOpen) {
  REQUIRE_LEGACY_FIXTURES();
  for (const LegacyFixture& fixture : Fixtures()) {
    const std::string notice = Open(fixture.file)->Notice();
    EXPECT_NE(notice.find("old Microsoft Access (Jet " + std::to_string(fixture.version) + ")"),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("opened read-only"), std::string::npos) << notice;
    const std::string name = fixture.file;
    // The target name is the file's own name with "new." in front: a.mdb would become new.a.mdb,
    // so the command does not name the original as its target.
    EXPECT_NE(notice.find("salesdb import " + name + " new." + name), std::string::npos) << notice;
  }
  // A name the shell would split is quoted in the command to type.
  testsupport::TempDir dir;
  const std::string spaced = dir.File("my shop.mdb");
  // Copies a fixture under a name with a space in it, which the shell would otherwise take for two
  // arguments.
  std::filesystem::copy_file(FixturePath("jet4-unicode.mdb"), spaced);
  const std::string notice = engine::Connection::Open(ConnectionStringFor(spaced))->Notice();
  // Both names need quotes, and they appear without their directory although the file was opened
  // by its full path. The line break in the expected text proves that nothing follows the second
  // name on that line.
  EXPECT_NE(notice.find("salesdb import 'my shop.mdb' 'new.my shop.mdb'\n"), std::string::npos)
      << notice;
}

// The errors come from Execute: the connection itself is already open and goes on to take the next
// command after each refusal.
TEST(LegacyProvider, ReportsUnknownTablesAndCommands) {
  REQUIRE_LEGACY_FIXTURES();
  const auto connection = Open("jet3-testV1997.mdb");
  // The message must give both the table's name as typed and the full path of the file, so that a
  // wrong file can be told from a wrong name.
  EXPECT_EQ(ErrorOf([&] { connection->Execute("Select * from product100"); }),
            "The table 'product100' does not exist in the database file '" +
                FixturePath("jet3-testV1997.mdb") + "'");
  // System tables are not the user's.
  EXPECT_EQ(ErrorOf([&] { connection->Execute("Select * from MSysObjects"); }),
            "The table 'MSysObjects' does not exist in the database file '" +
                FixturePath("jet3-testV1997.mdb") + "'");
  // The table exists, so the refusal must come from the kind of command. The text is quoted back
  // unchanged.
  EXPECT_EQ(ErrorOf([&] { connection->Execute("Delete from Table1"); }),
            "The command 'Delete from Table1' is not supported; only 'Select * from <table>' "
            "can be run");
}

}  // namespace
}  // namespace legacytest
