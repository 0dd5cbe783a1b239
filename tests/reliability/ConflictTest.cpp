// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Two copies of the program's data layer on one file: while one edits or deletes a sale, the
// other changes or deletes that sale and saves first. The later save fails with a clear
// message that says what to do and overwrites nothing; the user's values stay until
// cancelled, and cancel shows the table as it is now. A refused delete shows the row as it is
// now at once. A save checks the whole row, so a change to a column the later save does not
// write refuses it too: the row the user saw is not the row in the file any more.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Exceptions.h"
#include "tests/reliability/SalesData.h"
#include "tests/reliability/SalesFile.h"

namespace reliability {
namespace {

struct ConflictCase {
  const char* name;
  std::function<void(SalesData& other)> otherSaves;
  bool weDelete;        // else we edit etc to "mine"
  const char* error;    // "" when our save succeeds
  SaleRow fileAfter;    // S-1 in the file at the end ({} when it is gone)
  const char* current;  // our current sale after the refused save
  SaleRow afterCancel;  // our row after cancelling the refused save ({} when it succeeded)
};
// A case shows by its name in test output.
void PrintTo(const ConflictCase& c, std::ostream* os) {
  *os << c.name;
}

void EditFirst(SalesData& other, data::TField* SalesData::*field, const char* value) {
  other.sales->Edit();
  (other.*field)->SetAsString(value);
  other.sales->Post();
}

class ConflictTest : public testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTest, TheLaterSaveFailsCleanlyOrKeepsTheOthersChange) {
  const ConflictCase& c = GetParam();
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 3, "delete");
  SalesData ours(path);
  SalesData other(path);
  if (!c.weDelete) ours.sales->Edit();
  c.otherSaves(other);

  std::string error;
  try {
    if (c.weDelete) {
      ours.sales->Delete();
    } else {
      ours.etc->SetAsString("mine");
      ours.sales->Post();
    }
  } catch (const platform::EOleException& failure) {
    error = failure.Message();
  }
  EXPECT_EQ(error, c.error);
  const SaleTable file = ReadSales(path);
  EXPECT_EQ(file.count("S-1") ? file.at("S-1") : SaleRow{}, c.fileAfter);
  if (error.empty()) return;

  // A refused post keeps the user's values; a refused delete shows the row as it is now.
  EXPECT_EQ(ours.sales->State(),
            c.weDelete ? data::TDataSetState::dsBrowse : data::TDataSetState::dsEdit);
  EXPECT_EQ(ours.saleNo->AsString(), c.current);
  if (!c.weDelete) {
    EXPECT_EQ(ours.etc->AsString(), "mine");
  }
  ours.sales->Cancel();
  ours.sales->First();
  SaleRow shown;
  for (data::TField* field : ours.dataFields) shown.push_back(ValueText(*field));
  EXPECT_EQ(shown, c.afterCancel);
}

const SaleRow kS2 = {"S-2", "P-02", "2", "<null>", "initial 2"};
const SaleRow kTheirs = {"S-1", "P-01", "1", "<null>", "theirs"};

INSTANTIATE_TEST_SUITE_P(
    Table, ConflictTest,
    testing::Values(
        ConflictCase{"OtherChangedTheColumnWeWrite",
                     [](SalesData& o) { EditFirst(o, &SalesData::etc, "theirs"); }, false,
                     "Another program changed this row of 'Sale110' since it was read; nothing "
                     "was saved. Press Esc to see its current values, then make your change again",
                     kTheirs, "S-1", kTheirs},
        ConflictCase{"OtherChangedAnotherColumn",
                     [](SalesData& o) { EditFirst(o, &SalesData::houseNo, "H-9"); },
                     false,
                     "Another program changed this row of 'Sale110' since it was read; nothing "
                     "was saved. Press Esc to see its current values, then make your change again",
                     {"S-1", "P-01", "1", "H-9", "initial 1"},
                     "S-1",
                     {"S-1", "P-01", "1", "H-9", "initial 1"}},
        ConflictCase{"OtherDeletedTheRowWeEdit",
                     [](SalesData& o) { o.sales->Delete(); },
                     false,
                     "Another program deleted this row of 'Sale110' since it was read; nothing "
                     "was saved. Press Esc to see the sales as they are now",
                     {},
                     "S-1",
                     kS2},
        ConflictCase{"OtherChangedTheRowWeDelete",
                     [](SalesData& o) { EditFirst(o, &SalesData::houseNo, "H-9"); },
                     true,
                     "Another program changed this row of 'Sale110' since it was read; nothing "
                     "was deleted. Its current values are shown now; delete it again if it should "
                     "still go",
                     {"S-1", "P-01", "1", "H-9", "initial 1"},
                     "S-1",
                     {"S-1", "P-01", "1", "H-9", "initial 1"}},
        ConflictCase{"OtherDeletedTheRowWeDelete",
                     [](SalesData& o) { o.sales->Delete(); },
                     true,
                     "Another program deleted this row of 'Sale110' since it was read; nothing "
                     "was deleted. It is no longer shown",
                     {},
                     "S-2",
                     kS2}),
    [](const testing::TestParamInfo<ConflictCase>& info) { return info.param.name; });

// SQLite identifies the sales by rowid, and a rowid is not a sale's for ever: a deleted last
// row's rowid goes to the next new row, and VACUUM renumbers the rows. While the user is on a
// sale another program does that; typing a product number and leaving the row, or deleting
// the row, must not reach the other sale that now holds the rowid.
TEST(RowIdentityTest, ASaveNeverReachesTheSaleThatTookTheRowsPlace) {
  const struct {
    const char* name;
    int moves;  // from the first sale to the one the user is on
    const char* otherProgram;
  } cases[] = {
      {"last sale deleted and another inserted", 2,
       "DELETE FROM Sale110 WHERE sale_no = 'S-3';"
       "INSERT INTO Sale110 VALUES ('S-9', 'P-04', 9, NULL, 'theirs');"},
      {"first sale deleted and the file vacuumed", 1,
       "DELETE FROM Sale110 WHERE sale_no = 'S-1'; VACUUM;"},
  };
  for (const auto& c : cases) {
    for (const bool weDelete : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (weDelete ? ", we delete" : ", we edit"));
      testsupport::TempDir dir;
      const std::string path = dir.File("db2.mdb");
      CreateSalesFile(path, 3, "delete");
      SalesData ours(path);
      ours.sales->MoveBy(c.moves);
      const std::string sale = ours.saleNo->AsString();
      testsupport::Sqlite(path).Exec(c.otherProgram);
      const SaleTable theirs = ReadSales(path);
      std::string error;
      try {
        if (weDelete) {
          ours.sales->Delete();
        } else {
          ours.sales->Edit();
          ours.productNo->SetAsString("P-00");
          ours.sales->Next();
        }
      } catch (const platform::EOleException& failure) {
        error = failure.Message();
      }
      EXPECT_TRUE(error.starts_with(
          std::string("Another program changed this row of 'Sale110' since it was read; nothing "
                      "was ") +
          (weDelete ? "deleted. " : "saved. ")))
          << error;
      EXPECT_EQ(ReadSales(path), theirs) << "the other sale is untouched";
      // A refused post keeps the user on the sale with the typed values; a refused delete
      // shows what the file holds now.
      if (!weDelete) {
        EXPECT_EQ(ours.saleNo->AsString(), sale) << "the user stays on the sale";
      }
    }
  }
}

}  // namespace
}  // namespace reliability
