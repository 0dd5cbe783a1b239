// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The editing cycle of the sales dataset: begin editing, insert, append, post, cancel,
// delete, settling before a move, closing; what the views are told; what the store holds. The
// cycle runs on each store: a SQLite file and a database server.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "DataFixture.h"

namespace datatest {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

// Each test starts from a freshly built store whose sales dataset is already open, with a
// recording link attached as a view. The link logs what it is told, and Take returns that log and
// empties it, so a test calls Take before a step to compare only the events of that step. The
// fixture takes the store kind as an argument, because its two parameterised children carry
// different parameter types.
class EditingFixture : public testing::Test {
 protected:
  explicit EditingFixture(StoreKind kind) : store(kind) {
    // Ten is more than the four sales of the store plus a new row, so nothing scrolls out of the
    // held rows unless a test sets a smaller count.
    link.SetBufferCount(10);
    link.SetDataSource(form.source);
    // Throws away the events of attaching, so that they don't show up in the first comparison of a
    // test.
    link.Take();
  }

  // sale_no, product_no, product_num, house_no, etc of every row in the store, in the order
  // they were added.
  Rows FileRows() {
    // Asks the store itself and not the dataset, so unsaved edits don't appear here.
    return store.Rows(
        "SELECT sale_no, product_no, product_num, house_no, etc FROM \"Sale110\" ORDER BY " +
        std::string(store.RowOrder()));
  }
  Texts FileSaleNos() {
    Texts saleNos;
    for (const auto& row : FileRows()) saleNos.push_back(row[0]);
    return saleNos;
  }
  // The sale_no of every held row, "<new>" for an unsaved new row's null.
  Texts HeldSaleNos() {
    Texts saleNos;
    // The fields read whichever held row the link's active record points at. The loop moves that
    // index to visit the rows, so it has to be put back, or later reads of form.saleNo would come
    // from the last held row.
    const int active = link.ActiveRecord();
    for (int i = 0; i < link.RecordCount(); ++i) {
      link.SetActiveRecord(i);
      saleNos.push_back(form.saleNo->IsNull() ? "<new>" : form.saleNo->AsString());
    }
    link.SetActiveRecord(active);
    return saleNos;
  }
  data::TDataSetState State() const { return form.sales->State(); }

  Store store;
  SalesForm form{store};
  RecordingLink link;
  // Must stay below form: members are initialised in the order they are declared, and this binds
  // to a dataset the form holds.
  data::TADOQuery& sales = *form.sales;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from EditingFixture.
class EditingTest : public EditingFixture, public testing::WithParamInterface<StoreKind> {
 protected:
  EditingTest() : EditingFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Stores, EditingTest, AllStores(), StoreName);

// What only a SQLite file shows: its triggers count and refuse writes.
class FileEditingTest : public EditingTest {};
// A suite of its own: the tests written for EditingTest are not run again here, although the class
// derives from it.
INSTANTIATE_TEST_SUITE_P(Stores, FileEditingTest, FileStores(), StoreName);

TEST_P(EditingTest, EditBeginsEditingOnceAndTellsTheViews) {
  sales.Edit();
  EXPECT_EQ(State(), data::TDataSetState::dsEdit);
  EXPECT_FALSE(sales.Modified());
  // The star stands where a change to a single field gives that field's name, as in "record
  // house_no".
  EXPECT_EQ(link.Take(), (Texts{"editing", "record *"}));
  sales.Edit();
  EXPECT_TRUE(link.Take().empty());
  form.houseNo->SetAsString("H-9");
  EXPECT_TRUE(sales.Modified());
  EXPECT_EQ(sales.AssignedFields(), (std::vector<data::TField*>{form.houseNo}));
}

TEST_P(EditingTest, EditOnAnEmptyTableInserts) {
  // The rows go behind the dataset's back, so it has to be closed and opened again to see an empty
  // table.
  store.Exec("DELETE FROM \"Sale110\"");
  sales.Close();
  sales.Open();
  ASSERT_TRUE(sales.IsEmpty());
  link.Take();
  sales.Edit();
  EXPECT_EQ(State(), data::TDataSetState::dsInsert);
  EXPECT_FALSE(sales.IsEmpty());
  EXPECT_EQ(link.Take(), (Texts{"editing", "changed"}));
  form.saleNo->SetAsString("S-1");
  sales.Post();
  // Only sale_no was assigned. H-0 is filled in by the store, and the other columns stay null.
  EXPECT_EQ(FileRows(), (Rows{{"S-1", "<null>", "<null>", "H-0", "<null>"}}));
}

TEST_P(EditingTest, InsertPlacesTheNewRowAtTheCurrentPosition) {
  sales.Next();
  link.Take();
  sales.Insert();
  EXPECT_EQ(State(), data::TDataSetState::dsInsert);
  EXPECT_EQ(link.Take(), (Texts{"editing", "changed"}));
  // Next made S-2 current at index 1. The new row takes that index and pushes S-2 to index 2.
  EXPECT_EQ(link.ActiveRecord(), 1);
  EXPECT_EQ(HeldSaleNos(), (Texts{"S-1", "<new>", "S-2", "S-3", "S-4"}));
  EXPECT_FALSE(sales.Eof());
  // The row isn't in the store yet, so there is nothing a bookmark could lead back to.
  EXPECT_FALSE(sales.Bookmark().has_value());
  for (data::TField* field : sales.Fields()) EXPECT_TRUE(field->IsNull()) << field->FieldName();
}

TEST_P(EditingTest, LeavingAnUntouchedInsertedRowDropsIt) {
  sales.Next();
  sales.Insert();
  // The new row stands before S-2. Dropping it makes S-2 current again, and only then does the
  // move count its one step, which ends on S-3.
  sales.Next();
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(form.saleNo->AsString(), "S-3");
  EXPECT_EQ(HeldSaleNos(), (Texts{"S-1", "S-2", "S-3", "S-4"}));
  EXPECT_EQ(FileSaleNos(), (Texts{"S-1", "S-2", "S-3", "S-4"}));
}

TEST_P(EditingTest, ExplicitPostOfAnUntouchedInsertAddsARowOfDefaults) {
  sales.Insert();
  // Calling Post directly stores the row even with nothing assigned, whereas a move drops such a
  // row.
  sales.Post();
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  const Rows rows = FileRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.back(), (Texts{"<null>", "<null>", "<null>", "H-0", "<null>"}));
  EXPECT_TRUE(form.saleNo->IsNull()) << "the posted row stays current";
  EXPECT_EQ(form.houseNo->AsString(), "H-0") << "read again as stored";
}

TEST_P(EditingTest, AppendHoldsTheLastRowsThenTheNewRow) {
  // With room for three rows, the append keeps S-3 and S-4 and gives the third place to the new
  // row.
  link.SetBufferCount(3);
  link.Take();
  sales.Append();
  EXPECT_EQ(link.Take(), (Texts{"editing", "changed"}));
  EXPECT_TRUE(sales.Eof());
  EXPECT_EQ(HeldSaleNos(), (Texts{"S-3", "S-4", "<new>"}));
  EXPECT_EQ(link.ActiveRecord(), 2);
  form.saleNo->SetAsString("S-5");
  form.productNo->SetAsString("P-01");
  sales.Post();
  EXPECT_EQ(HeldSaleNos(), (Texts{"S-3", "S-4", "S-5"}));
  EXPECT_EQ(form.saleNo->AsString(), "S-5");
  // The test never assigns color; it comes with the product number P-01.
  EXPECT_EQ(form.color->AsString(), "red");
  EXPECT_EQ(FileRows().back(), (Texts{"S-5", "P-01", "<null>", "H-0", "<null>"}));
}

TEST_P(EditingTest, CancellingAnAppendMakesTheLastRowCurrentAgain) {
  sales.Append();
  form.saleNo->SetAsString("S-5");
  sales.Cancel();
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(form.saleNo->AsString(), "S-4");
  EXPECT_EQ(FileSaleNos(), (Texts{"S-1", "S-2", "S-3", "S-4"}));
}

TEST_P(FileEditingTest, PostingAnUntouchedEditWritesNothing) {
  {
    store.Exec(
        "CREATE TABLE writes (n INTEGER);"
        "CREATE TRIGGER counted AFTER UPDATE ON Sale110 BEGIN INSERT INTO writes VALUES (1); "
        "END;");
  }
  // Nothing is assigned between Edit and Post, so the trigger must not have counted an update. The
  // second round assigns H-1 over H-1 and must be counted: assignment decides, not a difference in
  // value.
  sales.Edit();
  sales.Post();
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(store.Rows("SELECT count(*) FROM writes"), (Rows{{"0"}}));
  sales.Edit();
  form.houseNo->SetAsString("H-1");  // the same value, still an assignment
  sales.Post();
  EXPECT_EQ(store.Rows("SELECT count(*) FROM writes"), (Rows{{"1"}}));
}

// SQLite fires an UPDATE OF trigger when a listed column is named in the SET clause, even if its
// value stays the same. A post that wrote back the whole row would therefore abort.
TEST_P(FileEditingTest, PostWritesOnlyTheAssignedFields) {
  // The file refuses a write to any column but product_num.
  store.Exec(
      "CREATE TRIGGER only_assigned BEFORE UPDATE OF sale_no, product_no, house_no, etc ON "
      "Sale110 BEGIN SELECT RAISE(ABORT, 'a field not assigned was written'); END");
  sales.Edit();
  form.productNum->SetAsString("9");
  sales.Post();
  EXPECT_EQ(FileRows().front(), (Texts{"S-1", "P-01", "9", "H-1", "first"}));
}

TEST_P(EditingTest, PostHandsOverPendingInputFirstAndTellsTheViews) {
  sales.Edit();
  link.Take();
  // Stands for text typed into a view but not yet handed to the field. The link runs it when the
  // dataset asks the views for their input.
  link.pendingInput = [&] { form.houseNo->SetAsString("typed"); };
  sales.Post();
  link.pendingInput = nullptr;
  // The order matters: "update" collects the input, the record events come from the assignment it
  // makes, and "editing" and "changed" follow once the row is saved. Input collected after the
  // write would be lost.
  EXPECT_EQ(link.Take(), (Texts{"update", "record color", "record suggest_price", "record house_no",
                                "editing", "changed"}));
  EXPECT_EQ(FileRows().front()[3], "typed");
}

TEST_P(EditingTest, MovingOffARowPostsItWhenChangedAndCancelsItOtherwise) {
  sales.Edit();
  form.houseNo->SetAsString("H-8");
  sales.Next();
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(form.saleNo->AsString(), "S-2");
  EXPECT_EQ(FileRows().front()[3], "H-8");

  // This time nothing is assigned, so the move cancels the edit instead of posting it.
  sales.Edit();
  link.Take();
  sales.Prior();
  // The first three events belong to settling the row, the last to the move itself. Its 0 says
  // that the held rows did not shift.
  EXPECT_EQ(link.Take(), (Texts{"update", "editing", "changed", "scrolled 0"}));
  EXPECT_EQ(form.saleNo->AsString(), "S-1");
  EXPECT_EQ(FileRows()[1], (Texts{"S-2", "P-02", "1", "H-2", "<null>"}));
}

TEST_P(EditingTest, PendingInputMakesASettleSaveTheRow) {
  sales.Edit();
  link.pendingInput = [&] {
    // Assigning outside edit or insert mode fails, so the input is handed over only while the row
    // is being edited.
    if (form.sales->State() == data::TDataSetState::dsEdit) form.etc->SetAsString("typed");
  };
  // No field is assigned when the move begins. The views are asked before the dataset decides
  // between posting and cancelling, so the typed text turns this into a post.
  sales.Next();
  link.pendingInput = nullptr;
  EXPECT_EQ(FileRows().front()[4], "typed");
}

TEST_P(EditingTest, CancelBringsBackTheTableValues) {
  sales.Edit();
  form.houseNo->SetAsString("H-9");
  link.Take();
  sales.Cancel();
  EXPECT_EQ(link.Take(), (Texts{"editing", "changed"}));
  EXPECT_EQ(form.houseNo->AsString(), "H-1");
  EXPECT_FALSE(sales.Modified());
  EXPECT_TRUE(sales.AssignedFields().empty());
  sales.Cancel();  // nothing while browsing
  EXPECT_TRUE(link.Take().empty());
}

// One way of arriving at Delete: prepare moves the dataset to a row and leaves it browsing,
// editing or inserting.
struct DeleteCase {
  const char* name;
  std::function<void(data::TADOQuery&, SalesForm&)> prepare;
  const char* current;  // sale_no current afterwards
  Texts file;           // sale_no of every row in the file afterwards
};
// A case shows by its name in test output.
void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteTest : public EditingFixture,
                   public testing::WithParamInterface<std::tuple<StoreKind, DeleteCase>> {
 protected:
  DeleteTest() : EditingFixture(std::get<0>(GetParam())) {}
  // The reference points into the parameter, which gtest keeps for the whole test.
  const DeleteCase& Case() const { return std::get<1>(GetParam()); }
};

TEST_P(DeleteTest, DeletesTheTableRowOrDropsTheNewRow) {
  Case().prepare(sales, form);
  sales.Delete();
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  // The row after the deleted one becomes current: deleting S-2 leads to S-3. With no row after
  // it, the one before is taken, so deleting S-4 also leads to S-3. Dropping a new row returns to
  // S-2, before which it was inserted.
  EXPECT_EQ(form.saleNo->AsString(), Case().current);
  EXPECT_EQ(FileSaleNos(), Case().file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteTest,
    testing::Combine(
        AllStores(),
        testing::Values(DeleteCase{"Browsing", [](data::TADOQuery& q, SalesForm&) { q.Next(); },
                                   "S-3", Texts{"S-1", "S-3", "S-4"}},
                        DeleteCase{"Editing",
                                   [](data::TADOQuery& q, SalesForm& f) {
                                     q.Next();
                                     q.Edit();
                                     // The unsaved change must neither block the delete nor bring
                                     // the row back through a post.
                                     f.houseNo->SetAsString("changed");
                                   },
                                   "S-3", Texts{"S-1", "S-3", "S-4"}},
                        DeleteCase{"Inserting",
                                   [](data::TADOQuery& q, SalesForm& f) {
                                     q.Next();
                                     q.Insert();
                                     f.saleNo->SetAsString("S-9");
                                   },
                                   "S-2", Texts{"S-1", "S-2", "S-3", "S-4"}},
                        DeleteCase{"LastRow", [](data::TADOQuery& q, SalesForm&) { q.Last(); },
                                   "S-3", Texts{"S-1", "S-2", "S-3"}})),
    [](const testing::TestParamInfo<std::tuple<StoreKind, DeleteCase>>& info) {
      // Gtest needs a unique name for each combination, so the case name is joined with the store
      // kind.
      return std::string(std::get<1>(info.param).name) + StoreKindName(std::get<0>(info.param));
    });

TEST_P(EditingTest, DeletingOnAnEmptyTableFails) {
  // Some row is current after each delete until the fourth removes the last one, so no move is
  // needed in between.
  for (int i = 0; i < 4; ++i) sales.Delete();
  EXPECT_TRUE(sales.IsEmpty());
  EXPECT_TRUE(sales.Eof());
  EXPECT_TRUE(FileRows().empty());
  EXPECT_EQ(ErrorOf([&] { sales.Delete(); }),
            "ADOQuery2: Cannot perform this operation on an empty dataset");
}

TEST_P(EditingTest, ClosingWhileEditingOrInsertingWritesNothing) {
  const Rows before = FileRows();
  sales.Edit();
  form.houseNo->SetAsString("lost");
  link.Take();
  sales.Close();
  EXPECT_EQ(State(), data::TDataSetState::dsInactive);
  // No "update" event: closing doesn't ask the views for input, unlike a post or a move.
  EXPECT_EQ(link.Take(), (Texts{"active", "editing"}));
  EXPECT_FALSE(sales.Modified());
  sales.Open();
  sales.Insert();
  form.saleNo->SetAsString("S-lost");
  sales.Close();
  EXPECT_EQ(FileRows(), before);
}

TEST_P(EditingTest, DestroyingAFieldClosesTheDataSetFirst) {
  const Rows before = FileRows();
  sales.Edit();
  form.houseNo->SetAsString("lost");
  delete form.houseNo;
  // The form must not keep a pointer to the destroyed field.
  form.houseNo = nullptr;
  EXPECT_FALSE(sales.Active());
  // The destroyed field has also left the dataset's list.
  EXPECT_EQ(sales.Fields().size(), 6u);
  EXPECT_EQ(FileRows(), before);
}

TEST_P(EditingTest, OperationsCheckTheState) {
  // Checked while the dataset is open but browsing; the closed state below gives another message.
  EXPECT_EQ(ErrorOf([&] { sales.Post(); }), "ADOQuery2: Dataset not in edit or insert mode");
  sales.Close();
  for (const auto& [name, action] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"Edit", [&] { sales.Edit(); }},
           {"Insert", [&] { sales.Insert(); }},
           {"Append", [&] { sales.Append(); }},
           {"Delete", [&] { sales.Delete(); }},
           {"First", [&] { sales.First(); }},
           {"Last", [&] { sales.Last(); }},
           {"MoveBy", [&] { sales.MoveBy(2); }},
           {"CheckBrowseMode", [&] { sales.CheckBrowseMode(); }}}) {
    EXPECT_EQ(ErrorOf(action), "ADOQuery2: Cannot perform this operation on a closed dataset")
        << name;
  }
}

TEST_P(EditingTest, ARequiredFieldMustHaveAValueWhenPosted) {
  form.houseNo->SetRequired(true);
  sales.Insert();
  form.saleNo->SetAsString("S-5");
  // The check runs before anything is written, so the store's own default H-0 doesn't count as a
  // value.
  EXPECT_EQ(ErrorOf([&] { sales.Post(); }), "Field 'house_no' must have a value");
  // The failed post leaves the row in insert mode with S-5 still in it. Filling in the missing
  // field is enough for the second Post.
  EXPECT_EQ(State(), data::TDataSetState::dsInsert);
  form.houseNo->SetAsString("H-5");
  sales.Post();
  EXPECT_EQ(FileRows().back(), (Texts{"S-5", "<null>", "<null>", "H-5", "<null>"}));
}

TEST_P(EditingTest, DataSourceEditsOnlyWithAutoEditAndShowsADisabledSourceAsInactive) {
  form.source->SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
  form.source->SetAutoEdit(true);
  // Auto edit is on again here, so the refusal comes from the link's own read-only setting.
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  link.SetReadOnly(false);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(State(), data::TDataSetState::dsEdit);
  EXPECT_TRUE(link.Editing());
  link.Take();

  // The dataset stays in edit mode. Only the source and its links act as if it were closed, which
  // is why the assignment below still succeeds.
  form.source->SetEnabled(false);
  EXPECT_EQ(link.Take(), (Texts{"active", "editing"}));
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.RecordCount(), 0);
  EXPECT_EQ(form.source->State(), data::TDataSetState::dsInactive);
  form.houseNo->SetAsString("unseen");
  EXPECT_TRUE(link.Take().empty()) << "a disabled source passes nothing on";
  form.source->SetEnabled(true);
  EXPECT_EQ(link.Take(), (Texts{"active", "editing"}));
  EXPECT_EQ(link.RecordCount(), 4);
}

TEST_P(EditingTest, EditOnAnEmptyDataSourceRequestInserts) {
  store.Exec("DELETE FROM \"Sale110\"");
  // First reads the table again, so the deletion is noticed without closing the dataset.
  sales.First();
  ASSERT_TRUE(sales.IsEmpty());
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(State(), data::TDataSetState::dsInsert);
}

}  // namespace
}  // namespace datatest

namespace datatest {
namespace {

TEST(ReadOnlyRowsTest, BeginningToEditFailsWhenTheEngineReportsNotUpdatable) {
  TempDir dir;
  CountingForm form(StandardDatabase(dir), "Sale110", "sale_no");
  form.query->updatable = false;
  form.query->Open();
  EXPECT_FALSE(form.query->CanModify());
  EXPECT_FALSE(form.key->CanModify());
  // The last action goes through the data source, which must report the same failure instead of
  // ignoring the request.
  for (const auto& action : std::vector<std::function<void()>>{
           [&] { form.query->Edit(); }, [&] { form.query->Insert(); },
           [&] { form.query->Append(); }, [&] { form.source->Edit(); }}) {
    EXPECT_EQ(ErrorOf(action), "ADOQuery2: Cannot modify a read-only dataset");
    EXPECT_EQ(form.query->State(), data::TDataSetState::dsBrowse);
  }
}

TEST(ShutDownTest, DestroyingTheWindowDropsTheEditedRowAndClosesInOrder) {
  TempDir dir;
  const std::string path = StandardDatabase(dir);
  const auto before = Sqlite(path).Rows("SELECT * FROM Sale110");
  // Held by pointer so that the test can destroy the window while the trace sink is listening.
  auto form = std::make_unique<SalesForm>(path);
  form->sales->Edit();
  form->houseNo->SetAsString("lost");
  std::vector<std::string> closes;
  platform::SetTraceSink([&](std::string_view component, std::string_view event) {
    if (event == "close") closes.emplace_back(component);
  });
  form.reset();
  // The sink refers to the local list of closes, so it is removed before that list goes out of
  // scope.
  platform::SetTraceSink(nullptr);
  // The connection closes last, after both queries that work through it.
  EXPECT_EQ(closes, (std::vector<std::string>{"ADOQuery2", "ADOQuery1", "ADOConnection1"}));
  EXPECT_EQ(Sqlite(path).Rows("SELECT * FROM Sale110"), before);
}

}  // namespace
}  // namespace datatest
