// Two copies of the program's data layer on one file: while one edits or deletes a sale, the
// other changes or deletes that sale and saves first. The later save fails with a clear
// message that says what to do and overwrites nothing; the user's values stay until
// cancelled, and cancel shows the table as it is now. A refused delete shows the row as it is
// now at once. A change to columns the later save does not write is kept.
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
                     "",
                     {"S-1", "P-01", "1", "H-9", "mine"},
                     "S-1",
                     {}},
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

}  // namespace
}  // namespace reliability
