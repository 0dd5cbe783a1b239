// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// salesdb import: every fixture converted, then the copy read with SQLite's C API alone and
// compared value by value with the original read through libmdb; the schema it was given; the
// program's engine reading (and writing) the copy; and the refusals that leave no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Connection.h"
#include "engine/JetFile.h"
#include "tests/legacy/LegacyFixture.h"
#include "tests/support/TestSupport.h"

namespace legacytest {
namespace {

using Rows = std::vector<std::vector<engine::Value>>;

using testsupport::FolderEntries;

// The AutoNumber that is its table's whole primary key: the copy's rowid, so rows come back in
// its order.
std::optional<std::size_t> RowidColumn(const engine::JetTable& table) {
  // Gives the column's position, counted from 0. A key of several columns or a descending one does
  // not qualify: in SQLite just a single INTEGER PRIMARY KEY, not declared DESC, stands for the
  // rowid.
  for (const engine::JetIndex& index : table.indexes) {
    if (index.primaryKey && index.keys.size() == 1 && !index.keys[0].descending &&
        table.columns[index.keys[0].column].autoNumber)
      return index.keys[0].column;
  }
  // With no such column the caller leaves the expected rows in the order ReadRows gave them.
  return std::nullopt;
}

// Reads the original and the copy by separate routes, so an error of the import cannot hide behind
// its own report. The counts gathered on the way are then used to check what the import printed.
TEST(LegacyImport, CopiesEveryTableValueByValue) {
  REQUIRE_LEGACY_FIXTURES();
  for (const LegacyFixture& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.file);
    // A new folder for each fixture keeps the target name free, and lets the listing below show
    // that the import left no file besides the target.
    testsupport::TempDir dir;
    const std::string target = dir.File("new.db2.mdb");
    const RunResult run = RunSalesdb({"import", FixturePath(fixture.file), target});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"new.db2.mdb"}));

    engine::JetFile original(FixturePath(fixture.file));
    std::size_t total = 0;
    for (const std::string& name : fixture.tables) {
      SCOPED_TRACE(name);
      const engine::JetTable table = original.ReadTable(name);
      Rows expected = original.ReadRows(table);
      // The copy comes back in rowid order, the original in its stored order. If the original
      // holds the AutoNumbers 3, 1, 2, the expected rows are put in the order 1, 2, 3 before the
      // comparison by position. std::get throws unless the AutoNumber was read as a 64-bit
      // integer.
      if (const auto rowid = RowidColumn(table))
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
          return std::get<std::int64_t>(a[*rowid]) < std::get<std::int64_t>(b[*rowid]);
        });
      const Rows copied = SqliteRows(target, name);
      // An ASSERT here because the loops below index both sides by the same row and column; a
      // difference in size ends the whole test, while a wrong value is reported and the comparison
      // goes on.
      ASSERT_EQ(copied.size(), expected.size());
      for (std::size_t r = 0; r < copied.size(); ++r) {
        ASSERT_EQ(copied[r].size(), table.columns.size());
        // Equal in value and in storage class: text stays text, a real stays a real, null
        // stays apart from the empty text.
        for (std::size_t c = 0; c < table.columns.size(); ++c)
          EXPECT_EQ(copied[r][c], expected[r][c])
              << "row " << r + 1 << ", column " << table.columns[c].name;
      }
      total += expected.size();
      // The number of indexes is that of the original, with a primary key counted as one of them.
      // The line is searched for, not compared whole, because the output holds one for each table.
      const std::string progress = name + ": " + std::to_string(expected.size()) + " rows, " +
                                   std::to_string(table.columns.size()) + " columns, " +
                                   std::to_string(table.indexes.size()) +
                                   " indexes: copied and checked\n";
      EXPECT_NE(run.output.find(progress), std::string::npos) << run.output;
    }
    EXPECT_NE(run.output.find(target + ": " + std::to_string(fixture.tables.size()) + " tables, " +
                              std::to_string(total) + " rows imported from " +
                              FixturePath(fixture.file) + "; every value matches the original\n"),
              std::string::npos)
        << run.output;
  }
}

// One query on the copy's schema and the lines it must give, in the form of Sqlite::Lines:
// "A|VARCHAR(50)|1" is a column's name, its declared type and its place in the primary key, 0
// meaning outside the key.
struct SchemaCase {
  const char* fixture;
  const char* query;
  std::vector<std::string> rows;
};

TEST(LegacyImport, GivesColumnsTypesTheProgramReadsBackAndKeepsTheKeys) {
  REQUIRE_LEGACY_FIXTURES();
  const SchemaCase cases[] = {
      {"jet3-testV1997.mdb",
       "SELECT name, type, pk FROM pragma_table_info('Table1')",
       {"A|VARCHAR(50)|1", "B|VARCHAR(100)|0", "C|TINYINT|0", "D|SMALLINT|0", "E|INTEGER|0",
        "F|DOUBLE|0", "G|DATETIME|0", "H|DECIMAL TEXT(19,4)|0", "I|BOOLEAN|0"}},
      {"jet3-testV1997.mdb",
       "SELECT name, \"unique\", origin FROM pragma_index_list('Table1') ORDER BY name",
       {"Table1_B|0|c", "sqlite_autoindex_Table1_1|1|pk"}},
      {"jet3-testV1997.mdb",
       "SELECT name, type, pk FROM pragma_table_info('Table3')",
       {"a|INTEGER|1", "b|VARCHAR(50)|0"}},
      {"jet3-testV1997.mdb",
       "SELECT name, type, pk FROM pragma_table_info('Table4')",
       {"name|VARCHAR(50)|0", "data|GUID|1"}},
      {"jet3-testV1997.mdb",
       "SELECT count(*) FROM pragma_index_list('Table2')",
       {"5"}},  // four indexes and the primary key
      {"jet4-unicode.mdb",
       "SELECT name, type, pk FROM pragma_table_info('Table')",
       {"ID|INTEGER|1", "Unicode|VARCHAR(255)|0"}},
      {"jet4-unicode.mdb",
       "SELECT sql FROM sqlite_master WHERE name = 'Table'",
       {"CREATE TABLE \"Table\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Unicode\" "
        "VARCHAR(255))"}},
      {"jet4-decimal.mdb",
       "SELECT name, type FROM pragma_table_info('test') LIMIT 2",
       {"col1|LONGTEXT", "col2|DECIMAL TEXT(18,0)"}},
      // The index libmdb reads is kept, on the column it names (not the one at its position:
      // a column was deleted before it); the one it misreads is left out.
      {"jet4-delcol.mdb",
       "SELECT l.name, i.name FROM pragma_index_list('Table1') AS l, pragma_index_info(l.name) AS "
       "i",
       {"Table1_id|id"}},
      {"jet4-test2.mdb",
       "SELECT name, \"unique\" FROM pragma_index_list('MSP_PROJECTS') ORDER BY name",
       {"MSP_PROJECTS_I_MSP_PROJECTS|1", "MSP_PROJECTS_I_PROJ_NAME|1"}},
  };
  for (const SchemaCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.query);
    testsupport::TempDir dir;
    const std::string target = dir.File("new.db2.mdb");
    ASSERT_EQ(RunSalesdb({"import", FixturePath(c.fixture), target}).exitCode, 0);
    EXPECT_EQ(testsupport::Sqlite(target).Lines(c.query), c.rows);
  }
}

// libmdb 1.0 reads the second index of a table from which a column was deleted with no key
// column: a valid file, refused as damaged until an unreadable index cost only itself.
TEST(LegacyImport, AnIndexTheReaderCannotReadCostsOnlyThatIndex) {
  REQUIRE_LEGACY_FIXTURES();
  testsupport::TempDir dir;
  const std::string target = dir.File("new.db2.mdb");
  const RunResult run = RunSalesdb({"import", FixturePath("jet4-delcol.mdb"), target});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Table1: 2 rows, 4 columns, 1 indexes: copied and checked\n"
                            "Table1: the index 'id2' cannot be read in the old file and was left "
                            "out\n"),
            std::string::npos)
      << run.output;
  const Rows expected{{std::int64_t{0}, std::int64_t{2}, std::string("foo"), std::string("foo2")},
                      {std::int64_t{3}, std::int64_t{5}, std::string("bar"), std::string("bar2")}};
  EXPECT_EQ(SqliteRows(target, "Table1"), expected);
}

// Opens the original and the copy through the engine and sets the same query on both side by side.
// It compares columns and row counts; the values themselves are compared in
// CopiesEveryTableValueByValue.
TEST(LegacyImport, TheProgramReadsTheCopyAsTheSameKindsAndCanWriteIt) {
  REQUIRE_LEGACY_FIXTURES();
  for (const LegacyFixture& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.file);
    testsupport::TempDir dir;
    const std::string target = dir.File("new.db2.mdb");
    ASSERT_EQ(RunSalesdb({"import", FixturePath(fixture.file), target}).exitCode, 0);
    const auto legacy = engine::Connection::Open(ConnectionStringFor(FixturePath(fixture.file)));
    const auto copy = engine::Connection::Open(ConnectionStringFor(target));
    // The copy must open for writing and without a notice to the user.
    EXPECT_FALSE(copy->IsReadOnly());
    EXPECT_EQ(copy->Notice(), "");
    for (const std::string& table : fixture.tables) {
      // The brackets are needed for names that are SQL keywords, such as the table called Table in
      // jet4-unicode.mdb.
      const auto before = legacy->Execute("Select * from [" + table + "]");
      const auto after = copy->Execute("Select * from [" + table + "]");
      EXPECT_TRUE(after->IsUpdatable());
      ASSERT_EQ(after->Columns().size(), before->Columns().size()) << table;
      for (std::size_t i = 0; i < before->Columns().size(); ++i) {
        const engine::ColumnInfo& was = before->Columns()[i];
        const engine::ColumnInfo& is = after->Columns()[i];
        EXPECT_EQ(is.name, was.name);
        EXPECT_EQ(is.size, was.size) << was.name;
        // The AutoNumber that became the rowid reads as a plain integer.
        if (is.kind != was.kind) {
          // The one change of kind allowed is from AutoInc to Integer; any other difference fails
          // and names both kinds.
          EXPECT_TRUE(is.kind == engine::ColumnKind::Integer &&
                      was.kind == engine::ColumnKind::AutoInc)
              << was.name << ": " << engine::TypeName(is.kind) << " for "
              << engine::TypeName(was.kind);
        }
      }
      // First takes an upper limit, so for a table longer than 100000 rows the two counts would
      // agree at the limit.
      const auto wasRows = before->First(100000);
      const auto isRows = after->First(100000);
      ASSERT_EQ(isRows.size(), wasRows.size());
    }
  }
  // The AutoNumber goes on numbering after the last imported row.
  testsupport::TempDir dir;
  const std::string target = dir.File("new.db2.mdb");
  ASSERT_EQ(RunSalesdb({"import", FixturePath("jet4-unicode.mdb"), target}).exitCode, 0);
  const auto rows =
      engine::Connection::Open(ConnectionStringFor(target))->Execute("Select * from [Table]");
  // Sets the column at position 1, Unicode, and leaves out ID at position 0. SQLite then numbers
  // the row itself, one above the highest ID so far: after 8 comes 9, and the returned row must
  // carry it.
  const engine::Row added = rows->Insert({{1, std::string("neu")}});
  EXPECT_EQ(added.values[0], engine::Value(std::int64_t{9}));
}

// A Jet 4 file whose one table is flagged a system table in the catalog (MSysObjects.Flags of
// its row, at 0xE965 + 28 in the deleted-column fixture): a valid file with no user tables. It
// was refused naming salesdb's hidden temporary file ("... is an empty file").
TEST(LegacyImport, AFileWithNoTablesIsSaidToHoldNoneNamingTheUsersFile) {
  REQUIRE_LEGACY_FIXTURES();
  testsupport::TempDir dir;
  std::string bytes = ReadFile(FixturePath("jet4-delcol.mdb"));
  constexpr std::size_t kTable1Flags = 0xE965 + 2 + 26;
  ASSERT_EQ(bytes.substr(kTable1Flags, 4), std::string(4, '\0'));
  bytes.replace(kTable1Flags, 4, std::string("\x02\x00\x00\x80", 4));
  const std::string old = dir.File("db2.mdb");
  WriteFile(old, bytes);
  EXPECT_TRUE(engine::JetFile(old).TableNames().empty());
  const RunResult run = RunSalesdb({"import", old, dir.File("new.db2.mdb")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "salesdb: The old Access file '" + old +
                            "' holds no tables: there is nothing to convert, and nothing was "
                            "written\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb"}));
}

TEST(LegacyImport, NeverOverwritesAndLeavesNothingWhenItFails) {
  REQUIRE_LEGACY_FIXTURES();
  testsupport::TempDir dir;
  const std::string target = dir.File("new.db2.mdb");
  // The file in the way is plain text and no database, so the refusal has to come from its being
  // there and not from what it holds.
  WriteFile(target, "keep me");
  RunResult run = RunSalesdb({"import", FixturePath("jet4-unicode.mdb"), target});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "salesdb: '" + target + "' already exists; it was not overwritten\n");
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"new.db2.mdb"}));

  // A SQLite file is no legacy file, and a missing one is missing.
  const std::string sqliteFile = dir.File("db2.mdb");
  // The connection is a temporary that closes at the end of the statement, so the import meets a
  // finished file that no one holds open.
  testsupport::Sqlite(sqliteFile).Exec("CREATE TABLE t (a TEXT)");
  run = RunSalesdb({"import", sqliteFile, dir.File("other.db2.mdb")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "salesdb: '" + sqliteFile +
                            "' is not a Microsoft Access (Jet 3 or Jet 4) database file\n");
  run = RunSalesdb({"import", dir.File("missing.mdb"), dir.File("other.db2.mdb")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "salesdb: Could not find file '" + dir.File("missing.mdb") + "'\n");
  // Neither refused import may leave other.db2.mdb, not even an empty one; the two names are the
  // files the test made itself.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb", "new.db2.mdb"}));

  run = RunSalesdb({"import", FixturePath("jet4-unicode.mdb")});
  // Wrong arguments give exit code 2, where a refused or failed import gives 1.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("salesdb: import takes OLD and NEW"), std::string::npos);
}

}  // namespace
}  // namespace legacytest
