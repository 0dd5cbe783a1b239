// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Bad database files met by the real main window at start-up: each gives its clear reports
// through the error report, the window still opens and shows, and the program writes nothing
// into the folder: the file keeps its bytes and its modification time, and no journal or
// other file is left beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "tests/reliability/SalesData.h"
#include "tests/reliability/SalesFile.h"
#include "tests/support/MainWindow.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::Sqlite;
using testsupport::TempDir;

// Everything in a folder: each entry's bytes and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // A map is ordered by path, so two snapshots compare equal whatever order the folder is walked
  // in. A file that appears or vanishes changes the set of keys.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Zeroed first, so an entry whose stat fails gets the time "0.0" instead of stray memory.
    struct stat status {};
    ::stat(entry.path().c_str(), &status);
    // Nanoseconds are included so that a rewrite with identical bytes within the same second can
    // still show. A time of 5 s and 7 ns becomes "5.7 ", followed by the contents.
    std::string state =
        std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + " ";
    // A folder contributes its time alone; its contents appear as entries of their own.
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      state += std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[entry.path().string()] = state;
  }
  return entries;
}

// The engine's sequence is fixed by the C++ standard, so a seed gives the same bytes on every run
// and a failing case can be repeated. Each draw is cut to its low byte.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A sound database with enough sales to fill several pages.
void WriteGoodFile(const std::string& path) {
  // The cases below count on its rows: sales S-1, S-2 and S-3 are reported as rows 1 to 3,
  // products P-01 and P-03 as rows 2 and 4.
  CreateSalesFile(path, 300, "delete");
}

// Runs the statements on the file, which need not exist yet: several cases build their whole
// database this way. The Sqlite object is a temporary, gone before the caller takes its snapshot.
std::string Sql(const std::string& path, const std::string& statements) {
  Sqlite(path).Exec(statements);
  return path;
}

// The design's product table with one product.
const std::string kProductTable = testsupport::ProductTableSql() +
                                  "INSERT INTO product100 (product_no, product_color, "
                                  "suggest_price) VALUES ('P-01', 'red', 1500);";

// One way to spoil the file and what the program must make of it. The name also becomes part of
// the test's name, so it must be unique and made of letters and digits.
struct BadFile {
  const char* name;
  // Gets a path in a fresh folder where nothing exists yet, and must leave something there.
  std::function<void(const std::string& path)> make;
  // What the reports say, in order: each text must contain its piece.
  std::vector<std::string> reports;
  bool salesOpen;  // whether the sales dataset opened after all
};
// A case shows by its name in test output.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class BadFileTest : public testing::TestWithParam<BadFile> {};

// The case makes its file, a snapshot is taken, and the window lives inside an inner scope. The
// second snapshot follows the window's destruction, so anything written while closing counts too.
TEST_P(BadFileTest, ReportsClearlyOpensTheWindowAndWritesNothing) {
  const BadFile& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  c.make(path);
  // Taken after `make`, so the writes that prepare the case are not held against the program.
  const auto before = Snapshot(dir.Path());
  {
    // Declared before the window, and so destroyed after it: boxes shown during construction and
    // destruction both meet the recorder.
    testsupport::BoxRecorder boxes;
    testsupport::MainWindow window(dir.Path());
    window->Show(Qt::WindowNoState);
    QApplication::processEvents();
    // What the application does once the event being handled is done.
    platform::ShowQueuedReports();
    EXPECT_TRUE(window->Window()->isVisible());
    std::vector<std::string> texts = boxes.Texts();
    // Must stop the test on a mismatch, because the loop below uses the index of `texts` in
    // `c.reports` as well.
    ASSERT_EQ(texts.size(), c.reports.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // A search for a piece, since the full text may hold the temporary folder's path, which
      // differs from run to run.
      EXPECT_NE(texts[i].find(c.reports[i]), std::string::npos)
          << "report " << i << ": " << texts[i];
      EXPECT_EQ(boxes.Shown()[i].icon, platform::MessageIcon::Error);
    }
    // Checked in both directions: a dataset that opens in spite of a fatal report fails the case
    // as surely as one that stays closed after a harmless one.
    EXPECT_EQ(window->ADOQuery2->Active(), c.salesOpen);
  }
  EXPECT_EQ(Snapshot(dir.Path()), before) << "the folder changed";
}

// These pieces start at the file name and take in the closing quote of the path, leaving out the
// folder in front of it.
const std::string kNotADatabase = "db2.mdb' is not a database file";
const std::string kDamaged = "db2.mdb' is damaged";

// The number of reports is part of each expectation. A file that cannot be opened at all gives
// three, a missing product100 two, a fault in the Sale110 table one, a single bad value one, and a
// harmless variation none.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(
        BadFile{"ZeroLength", [](const std::string& p) { testsupport::WriteFile(p, ""); },
                std::vector<std::string>(3, "db2.mdb' is an empty file, not a database file"),
                false},
        BadFile{"RandomBytes",
                [](const std::string& p) { testsupport::WriteFile(p, RandomBytes(8192, 1)); },
                std::vector<std::string>(3, kNotADatabase), false},
        BadFile{"HeaderThenRandomBytes",
                [](const std::string& p) {
                  // The length 16 is given because SQLite's header string includes its closing
                  // zero byte, which a plain C string would drop. With 8176 random bytes the file
                  // is 8192 bytes long, like the case above. The header passes for a database, so
                  // the expected piece leaves the wording open.
                  testsupport::WriteFile(
                      p, std::string("SQLite format 3\0", 16) + RandomBytes(8176, 2));
                },
                std::vector<std::string>(3, "db2.mdb'"), false},
        BadFile{"TruncatedToItsFirstPage",
                [](const std::string& p) {
                  WriteGoodFile(p);
                  // The header is in the part that remains, so the file is still recognised as a
                  // database and must be called damaged, not foreign.
                  fs::resize_file(p, 4096);
                },
                std::vector<std::string>(3, kDamaged), false},
        BadFile{"TruncatedInTheMiddle",
                [](const std::string& p) {
                  WriteGoodFile(p);
                  // The extra 100 bytes make the cut fall inside a page. With 4096-byte pages, a
                  // file of 40960 bytes would keep 20580: five whole pages and 100 bytes of the
                  // sixth.
                  fs::resize_file(p, fs::file_size(p) / 2 + 100);
                },
                std::vector<std::string>(3, kDamaged), false},
        BadFile{"AccessFile",
                [](const std::string& p) {
                  // The text begins with a zero byte, so without the explicit length the string
                  // would be empty. The 20 bytes are four leading ones, the 15 of "Standard Jet
                  // DB" and a closing zero.
                  testsupport::WriteFile(
                      p, std::string("\0\1\0\0Standard Jet DB\0", 20) + RandomBytes(4000, 3));
                },
                // Whatever the engine makes of an Access file, a damaged one is reported by name.
                std::vector<std::string>(3, "db2.mdb"), false},
        BadFile{"AFolderNamedDb2", [](const std::string& p) { fs::create_directory(p); },
                std::vector<std::string>(3, "db2.mdb' is a folder, not a database file"), false},
        BadFile{"NoSalesTable",
                [](const std::string& p) { Sql(p, kProductTable); },
                {"The table 'Sale110' does not exist in the database file"},
                false},
        BadFile{"NoProductTable",
                [](const std::string& p) {
                  // Sale110 keeps its rows here, yet the sales dataset is expected to stay closed
                  // without the product table.
                  WriteGoodFile(p);
                  Sql(p, "DROP TABLE product100");
                },
                std::vector<std::string>(2, "The table 'product100' does not exist"), false},
        BadFile{"AMissingColumn",
                [](const std::string& p) {
                  // The table and its rows are otherwise intact: one missing field is enough to
                  // keep the dataset closed.
                  WriteGoodFile(p);
                  Sql(p, "ALTER TABLE Sale110 DROP COLUMN house_no");
                },
                {"ADOQuery2: Field 'house_no' not found"},
                false},
        BadFile{"AWrongColumnType",
                [](const std::string& p) {
                  // The table is empty, so the mismatch has to come from the declared column type
                  // and not from a stored value. VARCHAR(10) is what the report calls WideString.
                  Sql(p, std::string(kProductTable) +
                             "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15),"
                             " product_num VARCHAR(10), house_no VARCHAR(10), etc BLOB);");
                },
                {"Type mismatch for field 'product_num', expecting: Integer actual: WideString"},
                false},
        // A value that does not fit its column costs only itself: one report, and the rest
        // of the table opens.
        BadFile{"TextInAnIntegerColumn",
                [](const std::string& p) {
                  // SQLite's column types are preferences: text that does not look like a number
                  // is stored as text even in an integer column, so the update succeeds.
                  WriteGoodFile(p);
                  Sql(p, "UPDATE Sale110 SET product_num = 'many' WHERE sale_no = 'S-1'");
                },
                {"Table 'Sale110', row 1: column 'product_num' holds 'many', which is not a "
                 "whole number; it is shown as blank"},
                true},
        BadFile{"EmptyTextInAnIntegerColumn",
                [](const std::string& p) {
                  // Empty text is not NULL to SQLite and is not converted to a number either. It
                  // is shown as blank like a missing value, but must still be reported.
                  WriteGoodFile(p);
                  Sql(p, "UPDATE Sale110 SET product_num = '' WHERE sale_no = 'S-2'");
                },
                {"Table 'Sale110', row 2: column 'product_num' holds '', which is not a whole "
                 "number; it is shown as blank"},
                true},
        BadFile{"ANumberBeyondThirtyTwoBits",
                [](const std::string& p) {
                  // SQLite stores integers of up to 64 bits, so the file holds the number exactly.
                  // The limit it breaks is that of a signed 32-bit field, 2147483647.
                  WriteGoodFile(p);
                  Sql(p, "UPDATE Sale110 SET product_num = 3000000000 WHERE sale_no = 'S-3'");
                },
                {"Table 'Sale110', row 3: column 'product_num' holds 3000000000, which does "
                 "not fit in a 32-bit integer; it is shown as blank"},
                true},
        BadFile{"AFractionalPrice",
                [](const std::string& p) {
                  // 12.5 has no exact whole-number form, so SQLite keeps it as a real. The fault
                  // is in the product table, and the sales dataset still opens.
                  WriteGoodFile(p);
                  Sql(p, "UPDATE product100 SET suggest_price = 12.5 WHERE product_no = 'P-01'");
                },
                {"Table 'product100', row 2: column 'suggest_price' holds 12.5, which is not a "
                 "whole number; it is shown as blank"},
                true},
        BadFile{"TextAsAPrice",
                [](const std::string& p) {
                  // The row number is the position in the table, not the digits of the key: P-03
                  // is row 4, just as P-01 is row 2 above.
                  WriteGoodFile(p);
                  Sql(p, "UPDATE product100 SET suggest_price = 'abc' WHERE product_no = 'P-03'");
                },
                {"Table 'product100', row 4: column 'suggest_price' holds 'abc', which is not "
                 "a whole number; it is shown as blank"},
                true},
        BadFile{"ATableWithoutRowIdentities",
                [](const std::string& p) {
                  // SQLite demands a primary key for such a table, hence the one on sale_no. There
                  // are no rows, so the refusal concerns the table's form.
                  Sql(p, std::string(kProductTable) +
                             "CREATE TABLE Sale110 (sale_no VARCHAR(14) PRIMARY KEY, product_no"
                             " VARCHAR(15), product_num INTEGER, house_no VARCHAR(10), etc"
                             " VARCHAR(100)) WITHOUT ROWID;");
                },
                {"it is a WITHOUT ROWID table"},
                false},
        BadFile{"SalesAsAView",
                [](const std::string& p) {
                  WriteGoodFile(p);
                  // The view returns the same rows under the expected name, so a plain SELECT
                  // would work. The case makes sure that it is refused all the same, for being a
                  // view.
                  Sql(p,
                      "ALTER TABLE Sale110 RENAME TO s; CREATE VIEW Sale110 AS SELECT * FROM s;");
                },
                {"db2.mdb' is a view, not a table"},
                false},
        BadFile{"ExtraColumnsInAnotherOrder",
                [](const std::string& p) {
                  // The INSERT fills columns by position, so 'e' lands in etc, 'H' in house_no, 3
                  // in product_num and 'S-1' in sale_no. The program must find them by name and
                  // pass over extra1 and extra2.
                  Sql(p,
                      std::string(kProductTable) +
                          "CREATE TABLE Sale110 (extra1 TEXT, etc VARCHAR(100), house_no "
                          "VARCHAR(10), product_num INTEGER, extra2 BLOB, product_no "
                          "VARCHAR(15), sale_no VARCHAR(14));"
                          "INSERT INTO Sale110 VALUES ('x', 'e', 'H', 3, x'00', 'P-01', 'S-1');");
                },
                {},
                true},
        BadFile{"OtherLetterCase",
                [](const std::string& p) {
                  // Table and column names differ from the usual ones in case, and some types are
                  // spelled otherwise, such as INT for INTEGER. The two NULLs are ordinary blanks
                  // and must not be reported.
                  Sql(p,
                      "CREATE TABLE PRODUCT100 (PRODUCT_NO VARCHAR(12), Product_Kind TEXT,"
                      " product_ITEM TEXT, PRODUCT_COLOR TEXT, PRODUCT_SIZE TEXT,"
                      " PRODUCT_PICTURE TEXT, PRODUCT_UNIT TEXT, SUGGEST_PRICE INTEGER,"
                      " MODIFY_DATE TEXT, ETC TEXT);"
                      "CREATE TABLE SALE110 (SALE_NO TEXT, PRODUCT_NO TEXT, PRODUCT_NUM INT,"
                      " HOUSE_NO TEXT, ETC TEXT); INSERT INTO SALE110 VALUES ('S-1', 'P-01',"
                      " 1, NULL, NULL);");
                },
                {},
                true},
        BadFile{"WriteAheadLogMode",
                [](const std::string& p) {
                  WriteGoodFile(p);
                  // The mode is recorded in the database file, so it still holds when the window
                  // opens it. A "-wal" or "-shm" file left behind would be a new entry in the
                  // second snapshot.
                  Sql(p, "PRAGMA journal_mode=WAL");
                },
                {},
                true}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// An old Access file on which the reader of such files crashes (one byte changed in the
// definition of its catalog): the program reports it damaged three times, as for any file it
// cannot open, and its window opens. It used to die with SIGSEGV before showing anything.
TEST(DamagedLegacyFileTest, AFileThatCrashesTheReaderIsReportedAndTheWindowOpens) {
  const fs::path fixture = fs::path(LEGACY_FIXTURES) / "jet3-testV1997.mdb";
  // A missing fixture fails the test instead of skipping it, so a wrong LEGACY_FIXTURES path
  // cannot pass unnoticed.
  ASSERT_TRUE(fs::exists(fixture))
      << "the legacy Access fixtures were not found at " LEGACY_FIXTURES;
  TempDir dir;
  std::string bytes = testsupport::ReadFile(fixture.string());
  // Inverting all eight bits changes the byte whatever its value was, for example 0x0F to 0xF0.
  // The fixture must be longer than 0x1023 bytes; it is altered in memory and written to the
  // temporary folder, so the original stays as it is.
  bytes[0x1023] = static_cast<char>(~bytes[0x1023]);
  testsupport::WriteFile(dir.File("db2.mdb"), bytes);
  const auto before = Snapshot(dir.Path());
  {
    testsupport::BoxRecorder boxes;
    testsupport::MainWindow window(dir.Path());
    window->Show(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(window->Window()->isVisible());
    const std::vector<std::string> texts = boxes.Texts();
    // Without this count the loop below would pass on an empty list.
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    // The expected piece stops after "crashed on it: ", leaving the detail that follows open.
    for (const std::string& text : texts)
      EXPECT_NE(text.find("db2.mdb' is damaged (the old-format reader crashed on it: "),
                std::string::npos)
          << text;
    EXPECT_FALSE(window->ADOQuery2->Active());
  }
  EXPECT_EQ(Snapshot(dir.Path()), before) << "the folder changed";
}

// A file opened for reading only: the user is told once, its rows cannot be edited, each
// refusal says why, and nothing is written.
TEST(ReadOnlyFileTest, RowsCannotBeEditedAndTheFileStaysAsItWas) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  WriteGoodFile(path);
  const auto before = Snapshot(dir.Path());
  {
    // Must exist before SalesData, because the notice checked below comes up while the data is
    // being opened.
    testsupport::BoxRecorder boxes;
    SalesData data(path, ";Mode=Read");
    // Compares the whole list, so a second notice fails the test as well as a change of wording.
    EXPECT_EQ(boxes.TakeTexts(),
              std::vector<std::string>{"The database file '" + path +
                                       "' has been opened read-only because the connection "
                                       "string asks for it (Mode=Read). You can see its data, "
                                       "but no change can be saved."});
    EXPECT_FALSE(data.sales->CanModify());
    EXPECT_FALSE(data.etc->CanModify());
    // The three ways to begin an edit must fail with the same message. ADD_FAILURE does not end
    // the test, so one that wrongly succeeds does not hide the others; an exception of another
    // type leaves the loop and fails the test.
    for (const auto& start : std::vector<std::function<void()>>{[&] { data.sales->Edit(); },
                                                                [&] { data.sales->Insert(); },
                                                                [&] { data.sales->Append(); }}) {
      try {
        start();
        ADD_FAILURE() << "editing began on a read-only file";
      } catch (const platform::EDatabaseError& error) {
        EXPECT_EQ(error.Message(),
                  "ADOQuery2: Cannot modify a read-only dataset. The database file '" + path +
                      "' is open read-only because the connection string asks for it "
                      "(Mode=Read)");
      }
    }
    // Deleting is held to less than editing: any platform exception will do, provided that its
    // message says "read-only".
    try {
      data.sales->Delete();
      ADD_FAILURE() << "a row was deleted from a read-only file";
    } catch (const platform::Exception& error) {
      EXPECT_NE(error.Message().find("read-only"), std::string::npos) << error.Message();
    }
    // The refused calls must not have moved the dataset off its first row.
    EXPECT_EQ(data.saleNo->AsString(), "S-1");
  }
  // Compared after `data` is destroyed, so closing the file is covered too.
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

}  // namespace
}  // namespace reliability
