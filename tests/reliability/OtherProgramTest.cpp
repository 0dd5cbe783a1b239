// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Another program on the file the data layer has open, in both journal modes. The other
// program is the sqlite3 shell, a process of its own: it opens and closes the file, saves a
// sale and changes a row; or the file is moved, replaced or deleted under the open connection.
// Every save the data layer made is in the file another program reads; a row another program
// changed is never overwritten; a file that is no longer under its name takes no save, the
// file that took its place keeps exactly its own sales, and the user is told what happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/reliability/SalesData.h"
#include "tests/reliability/SalesFile.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Runs the sqlite3 shell on `path` with `sql`, as another program would, and returns what
// it printed (one line per row, values joined by "|").
std::string Shell(const std::string& path, const std::string& sql) {
  const testsupport::ProgramRun run =
      testsupport::RunProgram("sqlite3", {"-bail", "-cmd", ".timeout 5000", path, sql});
  EXPECT_EQ(run.exitCode, 0) << sql << ": " << run.output;
  return run.output;
}

void AppendSale(SalesData& window, const std::string& saleNo, const std::string& etc) {
  window.sales->Append();
  window.saleNo->SetAsString(saleNo);
  window.productNo->SetAsString("P-02");
  window.etc->SetAsString(etc);
  window.sales->Post();
}

std::string JournalName(const testing::TestParamInfo<std::string>& info) {
  return info.param == "wal" ? "WriteAheadLog" : "RollbackJournal";
}

class OtherProgramTest : public testing::TestWithParam<std::string> {};

TEST_P(OtherProgramTest, OpeningAndClosingTheFileElsewhereTakesNothingFromOurSaves) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 3, GetParam());
  SalesData window(path);
  AppendSale(window, "W-1", "ours before");

  // Each run of the shell opens and closes the file; the last one to close a file in
  // write-ahead-log mode deletes its log, which must not happen while we have it open.
  EXPECT_EQ(Shell(path, "SELECT count(*) FROM Sale110"), "4\n");
  Shell(path,
        "INSERT INTO Sale110 (sale_no, product_no, product_num, house_no, etc)"
        " VALUES ('T-1', 'P-01', 1, 'H', 'theirs')");
  if (GetParam() == "wal") {
    EXPECT_TRUE(fs::exists(path + "-wal")) << "our log was deleted";
  }
  AppendSale(window, "W-2", "ours after");
  EXPECT_EQ(Shell(path, "SELECT sale_no FROM Sale110 WHERE sale_no > 'T' ORDER BY sale_no"),
            "T-1\nW-1\nW-2\n");

  // A row the other program changed after we read it is refused, and its change stays.
  window.sales->First();
  ASSERT_EQ(window.saleNo->AsString(), "S-1");
  Shell(path, "UPDATE Sale110 SET etc = 'changed by them' WHERE sale_no = 'S-1'");
  window.sales->Edit();
  window.etc->SetAsString("mine");
  EXPECT_EQ(testsupport::ErrorOf([&] { window.sales->Post(); }),
            "Another program changed this row of 'Sale110' since it was read; nothing was "
            "saved. Press Esc to see its current values, then make your change again");
  window.sales->Cancel();
  EXPECT_EQ(Shell(path, "SELECT etc FROM Sale110 WHERE sale_no = 'S-1'"), "changed by them\n");
  EXPECT_EQ(IntegrityOf(path), "ok");
}

// What happens to the file under the open connection.
enum class Away { Moved, Replaced, Deleted };

struct AwayCase {
  const char* name;
  Away away;
};
void PrintTo(const AwayCase& c, std::ostream* os) {
  *os << c.name;
}

class FileAwayTest : public testing::TestWithParam<std::tuple<std::string, AwayCase>> {};

TEST_P(FileAwayTest, NothingIsSavedAnywhereAndTheUserIsToldWhy) {
  const auto& [journal, c] = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  const std::string moved = dir.File("moved.mdb");
  const std::string other = dir.File("other.mdb");
  CreateSalesFile(path, 3, journal);
  CreateSalesFile(other, 1, journal);
  Shell(other, "UPDATE Sale110 SET etc = 'the other file'");
  const SaleTable otherSales = ReadSales(other);
  {
    SalesData window(path);
    AppendSale(window, "W-1", "saved before");
    const SaleTable ours = ReadSales(path);
    switch (c.away) {
      case Away::Moved:
        fs::rename(path, moved);
        break;
      case Away::Replaced:
        fs::rename(path, moved);
        fs::rename(other, path);
        break;
      case Away::Deleted:
        fs::rename(path, moved);
        fs::remove(moved);
        break;
    }
    const std::string refused = "The database file '" + path +
                                "' was moved, replaced or deleted while the program was running";
    window.sales->First();
    window.sales->Edit();
    window.etc->SetAsString("edited after");
    EXPECT_EQ(testsupport::ErrorOf([&] { window.sales->Post(); }), refused + "; nothing was saved");
    // Every later save says the same.
    EXPECT_EQ(testsupport::ErrorOf([&] { window.sales->Post(); }), refused + "; nothing was saved");
    window.sales->Cancel();
    EXPECT_EQ(testsupport::ErrorOf([&] { AppendSale(window, "W-2", "new after"); }),
              refused + "; nothing was saved");
    window.sales->Cancel();
    EXPECT_EQ(testsupport::ErrorOf([&] { window.sales->Delete(); }),
              refused + "; nothing was deleted");

    if (c.away == Away::Replaced) {
      EXPECT_EQ(ReadSales(path), otherSales) << "while open: " << Describe(ReadSales(path));
      EXPECT_EQ(IntegrityOf(path), "ok");
    }
    if (c.away != Away::Deleted) {
      EXPECT_EQ(ReadSales(moved), ours);
    }
  }
  // Closed: the file that took the name holds its own sales only, and the moved file every
  // save that was made before it moved.
  if (c.away == Away::Replaced) {
    EXPECT_EQ(ReadSales(path), otherSales) << "after closing: " << Describe(ReadSales(path));
    EXPECT_EQ(IntegrityOf(path), "ok");
  }
  if (c.away != Away::Deleted) {
    const SaleTable after = ReadSales(moved);
    EXPECT_EQ(after.count("W-1"), 1U);
    EXPECT_EQ(after.at("S-1")[4], "initial 1");
    EXPECT_EQ(after.count("W-2"), 0U);
    EXPECT_EQ(IntegrityOf(moved), "ok");
  }
}

INSTANTIATE_TEST_SUITE_P(JournalModes, OtherProgramTest, testing::Values("delete", "wal"),
                         JournalName);

INSTANTIATE_TEST_SUITE_P(JournalModes, FileAwayTest,
                         testing::Combine(testing::Values("delete", "wal"),
                                          testing::Values(AwayCase{"Moved", Away::Moved},
                                                          AwayCase{"Replaced", Away::Replaced},
                                                          AwayCase{"Deleted", Away::Deleted})),
                         [](const testing::TestParamInfo<std::tuple<std::string, AwayCase>>& info) {
                           return std::string(std::get<0>(info.param) == "wal"
                                                  ? "WriteAheadLog"
                                                  : "RollbackJournal") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace reliability
