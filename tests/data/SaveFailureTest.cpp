// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves that the database refuses, caused for real: another connection holding the write
// lock, a CHECK constraint, a row another program changed or deleted since it was read. Each
// failure keeps the row's state and values, and is followed by a post that succeeds or a
// cancel. A refused delete of a row the file no longer holds as read shows the row as it is
// now. A cancel whose rows cannot be read again (another connection holding the exclusive
// lock) shows no value and no row that the file does not hold.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "DataFixture.h"
#include "engine/Connection.h"
#include "platform/Exceptions.h"

namespace datatest {
namespace {

using Texts = std::vector<std::string>;

class SaveFailureTest : public testing::Test {
 protected:
  explicit SaveFailureTest(StoreKind kind = StoreKind::File) : store(kind), form(store) {
    // A lock is waited for only briefly, so a refused save fails at once.
    form.connection->Engine()->SetBusyTimeout(50);
    link.SetBufferCount(10);
    link.SetDataSource(form.source);
  }

  // The failure a save raises: an engine error carrying the engine's text, without the
  // dataset's prefix.
  static std::string SaveError(const std::function<void()>& action) {
    try {
      action();
    } catch (const platform::EOleException& error) {
      EXPECT_FALSE(error.Message().empty());
      EXPECT_NE(error.Message().rfind("ADOQuery2: ", 0), 0u) << error.Message();
      return error.Message();
    }
    ADD_FAILURE() << "the save did not fail";
    return "";
  }

  // The sale_no of every held row, and the etc of those named in `etcOf`.
  Texts Held() {
    Texts rows;
    const int active = link.ActiveRecord();
    for (int i = 0; i < link.RecordCount(); ++i) {
      link.SetActiveRecord(i);
      rows.push_back(form.saleNo->AsString());
    }
    link.SetActiveRecord(active);
    return rows;
  }
  std::string HeldEtc(const std::string& saleNo) {
    std::string etc = "<not held>";
    const int active = link.ActiveRecord();
    for (int i = 0; i < link.RecordCount(); ++i) {
      link.SetActiveRecord(i);
      if (form.saleNo->AsString() == saleNo) etc = form.etc->AsString();
    }
    link.SetActiveRecord(active);
    return etc;
  }

  Texts FileRow(const std::string& saleNo) {
    const auto rows = store.Rows(
        "SELECT sale_no, product_no, product_num, house_no, etc FROM \"Sale110\" WHERE sale_no "
        "= '" +
        saleNo + "'");
    return rows.empty() ? Texts{} : rows.front();
  }
  std::string RowCount() { return store.Rows("SELECT count(*) FROM \"Sale110\"").at(0).at(0); }

  Store store;
  const std::string& path = store.Path();
  SalesForm form;
  RecordingLink link;
  data::TADOQuery& sales = *form.sales;
  Sqlite other{path};  // another program using the same file (the file store's cases only)
};

// The cases about another program's changes, on each store.
class ConflictTest : public SaveFailureTest, public testing::WithParamInterface<StoreKind> {
 protected:
  ConflictTest() : SaveFailureTest(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Stores, ConflictTest, AllStores(), StoreName);

struct PostFailureCase {
  const char* name;
  std::function<void(Sqlite& other)> cause;  // after the row was read, before the post
  const char* field;
  const char* value;
  // Makes the next post possible and returns true, or returns false: the row is cancelled.
  std::function<bool(Sqlite& other, SalesForm& form)> resolve;
  Texts fileAfter;  // the row S-1 in the file at the end ({} when it is gone)
  // How the message ends: what the user can do when saving again cannot succeed.
  const char* advice;
};
// A case shows by its name in test output.
void PrintTo(const PostFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class PostFailureTest : public SaveFailureTest,
                        public testing::WithParamInterface<PostFailureCase> {};

TEST_P(PostFailureTest, KeepsStateAndValuesThenPostsOrCancels) {
  const PostFailureCase& c = GetParam();
  sales.Edit();
  c.cause(other);
  data::TField* field = sales.FieldByName(c.field);
  field->SetAsString(c.value);
  link.Take();
  const std::string error = SaveError([&] { sales.Post(); });
  if (*c.advice) {
    EXPECT_TRUE(error.ends_with(c.advice)) << error;
  } else {
    EXPECT_EQ(error.find("Press Esc"), std::string::npos) << error;
  }
  EXPECT_EQ(sales.State(), data::TDataSetState::dsEdit);
  EXPECT_TRUE(sales.Modified());
  EXPECT_EQ(field->AsString(), c.value);
  EXPECT_EQ(form.saleNo->AsString(), "S-1");
  // No state change; the rows around are read again only after another program's change.
  const Texts events = *c.advice ? Texts{"update", "changed"} : Texts{"update"};
  EXPECT_EQ(link.Take(), events);

  SaveError([&] { sales.Next(); });  // a move settles first and stops at the failing post
  EXPECT_EQ(sales.State(), data::TDataSetState::dsEdit);
  EXPECT_EQ(form.saleNo->AsString(), "S-1");
  EXPECT_EQ(field->AsString(), c.value);

  if (c.resolve(other, form)) {
    sales.Post();
  } else {
    sales.Cancel();
  }
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(FileRow("S-1"), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PostFailureTest,
    testing::Values(
        PostFailureCase{"WriteLockHeldByAnotherConnection",
                        [](Sqlite& o) { o.Exec("BEGIN IMMEDIATE"); }, "house_no", "mine",
                        [](Sqlite& o, SalesForm&) {
                          o.Exec("COMMIT");
                          return true;
                        },
                        Texts{"S-1", "P-01", "2", "mine", "first"}, ""},
        PostFailureCase{"CheckConstraint", [](Sqlite&) {}, "product_num", "-1",
                        [](Sqlite&, SalesForm& f) {
                          f.productNum->SetAsString("3");
                          return true;
                        },
                        Texts{"S-1", "P-01", "3", "H-1", "first"}, ""},
        PostFailureCase{"RowChangedByAnotherProgram",
                        [](Sqlite& o) {
                          o.Exec("UPDATE Sale110 SET house_no = 'other' WHERE sale_no = 'S-1'");
                        },
                        "house_no", "mine", [](Sqlite&, SalesForm&) { return false; },
                        Texts{"S-1", "P-01", "2", "other", "first"},
                        "; nothing was saved. Press Esc to see its current values, then make your "
                        "change again"},
        // The whole row is compared: the row the user edits is not the file's any more.
        PostFailureCase{
            "AnotherColumnChangedByAnotherProgram",
            [](Sqlite& o) { o.Exec("UPDATE Sale110 SET etc = 'other' WHERE sale_no = 'S-1'"); },
            "house_no", "mine", [](Sqlite&, SalesForm&) { return false; },
            Texts{"S-1", "P-01", "2", "H-1", "other"},
            "; nothing was saved. Press Esc to see its current values, then make your "
            "change again"},
        PostFailureCase{"SaveIgnoredByATrigger",
                        [](Sqlite& o) {
                          o.Exec(
                              "CREATE TRIGGER t BEFORE UPDATE ON Sale110 BEGIN SELECT "
                              "RAISE(IGNORE); END");
                        },
                        "house_no", "mine",
                        [](Sqlite& o, SalesForm&) {
                          o.Exec("DROP TRIGGER t");
                          return true;
                        },
                        Texts{"S-1", "P-01", "2", "mine", "first"}, ""},
        PostFailureCase{"ValuePutBackByATrigger",
                        [](Sqlite& o) {
                          o.Exec(
                              "CREATE TRIGGER t AFTER UPDATE ON Sale110 BEGIN UPDATE Sale110 "
                              "SET house_no = old.house_no WHERE rowid = new.rowid; END");
                        },
                        "house_no", "mine",
                        [](Sqlite& o, SalesForm&) {
                          o.Exec("DROP TRIGGER t");
                          return true;
                        },
                        Texts{"S-1", "P-01", "2", "mine", "first"}, ""},
        PostFailureCase{"RowDeletedByAnotherProgram",
                        [](Sqlite& o) { o.Exec("DELETE FROM Sale110 WHERE sale_no = 'S-1'"); },
                        "house_no", "mine", [](Sqlite&, SalesForm&) { return false; }, Texts{},
                        "; nothing was saved. Press Esc to see the sales as they are now"}),
    [](const testing::TestParamInfo<PostFailureCase>& info) { return info.param.name; });

TEST_P(ConflictTest, CancelAfterAChangeByAnotherProgramShowsItsValues) {
  sales.Edit();
  store.Exec("UPDATE \"Sale110\" SET house_no = 'other' WHERE sale_no = 'S-1'");
  store.Exec("UPDATE \"Sale110\" SET etc = 'theirs' WHERE sale_no = 'S-2'");
  form.houseNo->SetAsString("mine");
  SaveError([&] { sales.Post(); });
  EXPECT_EQ(form.houseNo->AsString(), "mine");
  EXPECT_EQ(HeldEtc("S-2"), "theirs") << "the other rows are read again at once";
  EXPECT_EQ(Held(), (Texts{"S-1", "S-2", "S-3", "S-4"}));
  sales.Cancel();
  EXPECT_EQ(form.houseNo->AsString(), "other");
}

// Esc reads the rows around the cancelled one from the file, not from rows the cursor read
// ahead before another program changed them: the grid never shows what the file no longer
// holds. Fault: the neighbours came from the read-ahead, so a deleted sale stayed on screen.
// Regression: after Esc, a sale another program had deleted stayed on screen from the read-ahead.
TEST_P(ConflictTest, CancelShowsTheOtherRowsAsTheFileHoldsThemNow) {
  const struct {
    bool inserting;
    const char* theirEtc;  // what another program writes into S-2
    const char* deleted;   // the sale another program deletes
    Texts heldAfter;
  } cases[] = {
      {false, "theirs", "S-3", {"S-1", "S-2", "S-4"}},
      {true, "again", "S-4", {"S-1", "S-2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inserting ? "a new row cancelled" : "an edited row cancelled");
    sales.First();
    if (c.inserting) {
      sales.Insert();
      form.saleNo->SetAsString("S-9");
    } else {
      sales.Edit();
      form.houseNo->SetAsString("mine");
    }
    store.Exec(std::string("UPDATE \"Sale110\" SET etc = '") + c.theirEtc +
               "' WHERE sale_no = 'S-2'");
    store.Exec(std::string("DELETE FROM \"Sale110\" WHERE sale_no = '") + c.deleted + "'");
    sales.Cancel();
    EXPECT_EQ(Held(), c.heldAfter);
    EXPECT_EQ(HeldEtc("S-2"), c.theirEtc);
  }
}

TEST_P(ConflictTest, CancelAfterADeletionByAnotherProgramShowsTheNextRow) {
  sales.Next();
  sales.Edit();
  store.Exec("DELETE FROM \"Sale110\" WHERE sale_no = 'S-2'");
  form.houseNo->SetAsString("mine");
  SaveError([&] { sales.Post(); });
  sales.Cancel();
  EXPECT_EQ(form.saleNo->AsString(), "S-3");
  EXPECT_EQ(link.RecordCount(), 3);
}

TEST_F(SaveFailureTest, RefusedInsertKeepsTheNewRowUntilCancelled) {
  sales.Insert();
  form.saleNo->SetAsString("S-9");
  form.productNum->SetAsString("-2");
  SaveError([&] { sales.Post(); });
  EXPECT_EQ(sales.State(), data::TDataSetState::dsInsert);
  EXPECT_EQ(form.saleNo->AsString(), "S-9");
  EXPECT_TRUE(FileRow("S-9").empty()) << "the added row was withdrawn";
  form.productNum->SetAsString("2");
  other.Exec("BEGIN IMMEDIATE");
  SaveError([&] { sales.Post(); });
  EXPECT_EQ(sales.State(), data::TDataSetState::dsInsert);
  other.Exec("ROLLBACK");
  sales.Cancel();
  EXPECT_TRUE(FileRow("S-9").empty());
  EXPECT_EQ(Sqlite(path).Rows("SELECT count(*) FROM Sale110"), (std::vector<Texts>{{"4"}}));
}

TEST_F(SaveFailureTest, RefusedDeleteLeavesTheRow) {
  other.Exec("BEGIN IMMEDIATE");
  SaveError([&] { sales.Delete(); });
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(form.saleNo->AsString(), "S-1");
  sales.Edit();
  form.houseNo->SetAsString("mine");
  SaveError([&] { sales.Delete(); });
  EXPECT_EQ(sales.State(), data::TDataSetState::dsEdit) << "the editing goes on";
  EXPECT_EQ(form.houseNo->AsString(), "mine");
  other.Exec("COMMIT");
  sales.Delete();
  EXPECT_TRUE(FileRow("S-1").empty());
  EXPECT_EQ(form.saleNo->AsString(), "S-2");
}

// A column the database computes is never written; the post of a value assigned to it is
// refused by name instead of reported as saved, and the row stays in editing.
TEST(GeneratedColumnTest, APostToAComputedColumnIsRefusedByName) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  {
    Sqlite db(path);
    db.Exec(testsupport::ProductTableSql() +
            "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15) GENERATED ALWAYS AS"
            " ('P-' || product_num) VIRTUAL, product_num INTEGER, house_no VARCHAR(10),"
            " etc VARCHAR(100));"
            "INSERT INTO Sale110 (sale_no, product_num) VALUES ('S-1', 1);");
    AddStandardProducts(db);
  }
  SalesForm form(path);
  form.sales->Edit();
  form.productNo->SetAsString("P-02");
  try {
    form.sales->Post();
    ADD_FAILURE() << "the post succeeded";
  } catch (const platform::EOleException& error) {
    EXPECT_EQ(error.Message(),
              "The column 'product_no' of table 'Sale110' cannot be written: the database "
              "computes its values; nothing was saved");
  }
  EXPECT_EQ(form.sales->State(), data::TDataSetState::dsEdit);
  EXPECT_EQ(form.productNo->AsString(), "P-02");
  EXPECT_EQ(Sqlite(path).Rows("SELECT product_no, product_num FROM Sale110"),
            (std::vector<Texts>{{"P-1", "1"}}));
}

// --- A refused delete of a row the file no longer holds as it was read ---

struct DeleteConflictCase {
  const char* name;
  bool editFirst;           // the row is being edited when it is deleted
  const char* otherChange;  // another program's change to S-2 after it was read
  const char* advice;       // how the message ends
  Texts heldAfter;          // the held rows after the refused delete
  const char* currentAfter;
  const char* houseNoAfter;  // of the current row
  const char* fileCount;     // rows in the file once the current row was deleted again
};
// A case shows by its name in test output.
void PrintTo(const DeleteConflictCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteConflictTest
    : public SaveFailureTest,
      public testing::WithParamInterface<std::tuple<StoreKind, DeleteConflictCase>> {
 protected:
  DeleteConflictTest() : SaveFailureTest(std::get<0>(GetParam())) {}
};

// Regression: after a refused delete the row showed as read, so deleting again was refused.
TEST_P(DeleteConflictTest, ShowsTheRowAsItIsNowSoThatDeletingAgainWorks) {
  const DeleteConflictCase& c = std::get<1>(GetParam());
  sales.Next();
  if (c.editFirst) {
    sales.Edit();
    form.houseNo->SetAsString("mine");
  }
  store.Exec(c.otherChange);
  // Another sale changes too: after the conflict no held row shows what the file dropped.
  store.Exec("UPDATE \"Sale110\" SET etc = 'theirs' WHERE sale_no = 'S-3'");
  const std::string error = SaveError([&] { sales.Delete(); });
  EXPECT_TRUE(error.ends_with(c.advice)) << error;
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(Held(), c.heldAfter);
  EXPECT_EQ(form.saleNo->AsString(), c.currentAfter);
  EXPECT_EQ(form.houseNo->AsString(), c.houseNoAfter);
  EXPECT_EQ(HeldEtc("S-3"), "theirs");

  // Moving away and back, then deleting again, deletes the row the user now sees.
  sales.Next();
  sales.Prior();
  ASSERT_EQ(form.saleNo->AsString(), c.currentAfter);
  sales.Delete();
  EXPECT_TRUE(FileRow(c.currentAfter).empty());
  EXPECT_EQ(RowCount(), c.fileCount);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteConflictTest,
    testing::Combine(
        AllStores(),
        testing::Values(
            DeleteConflictCase{"ChangedRow", false,
                               "UPDATE \"Sale110\" SET house_no = 'theirs' WHERE sale_no = 'S-2'",
                               "; nothing was deleted. Its current values are shown now; delete it "
                               "again if it should still go",
                               Texts{"S-1", "S-2", "S-3", "S-4"}, "S-2", "theirs", "3"},
            DeleteConflictCase{"ChangedRowBeingEdited", true,
                               "UPDATE \"Sale110\" SET house_no = 'theirs' WHERE sale_no = 'S-2'",
                               "; nothing was deleted. Its current values are shown now; delete it "
                               "again if it should still go",
                               Texts{"S-1", "S-2", "S-3", "S-4"}, "S-2", "theirs", "3"},
            DeleteConflictCase{"DeletedRow", false, "DELETE FROM \"Sale110\" WHERE sale_no = 'S-2'",
                               "; nothing was deleted. It is no longer shown",
                               Texts{"S-1", "S-3", "S-4"}, "S-3", "", "2"})),
    [](const testing::TestParamInfo<std::tuple<StoreKind, DeleteConflictCase>>& info) {
      return std::string(std::get<1>(info.param).name) + StoreKindName(std::get<0>(info.param));
    });

// --- Cancel while the rows cannot be read again ---

struct CancelLockedCase {
  const char* name;
  std::function<void(SalesForm& form)> change;       // on S-2: begins editing or inserting
  std::function<void(data::TDataSet& sales)> leave;  // cancels, or moves off an untouched row
  Texts heldAfter;
  const char* currentAfter;
  const char* houseNoAfter;  // of the current row, as the file holds it
  const char* colorAfter;    // its lookup
};
// A case shows by its name in test output.
void PrintTo(const CancelLockedCase& c, std::ostream* os) {
  *os << c.name;
}

class CancelLockedTest : public SaveFailureTest,
                         public testing::WithParamInterface<CancelLockedCase> {};

TEST_P(CancelLockedTest, ShowsOnlyWhatTheFileHoldsAndReadsAgainLater) {
  const CancelLockedCase& c = GetParam();
  sales.Next();
  c.change(form);
  other.Exec("BEGIN EXCLUSIVE");  // not even reading, for longer than the wait
  const std::string error = SaveError([&] { c.leave(sales); });
  EXPECT_TRUE(error.starts_with(
      "The change was undone, but the sales could not be read again: The database file '"))
      << error;
  EXPECT_NE(error.find("' is locked by another program"), std::string::npos) << error;
  EXPECT_TRUE(error.ends_with(". They are read again at the next move")) << error;
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(Held(), c.heldAfter) << "no held row that the file does not hold";
  EXPECT_EQ(form.saleNo->AsString(), c.currentAfter);
  EXPECT_EQ(form.houseNo->AsString(), c.houseNoAfter) << "no value the file does not hold";
  EXPECT_EQ(form.color->AsString(), c.colorAfter);

  // While the lock is held, editing the row fails cleanly: it reads the rows first.
  const std::string locked = SaveError([&] { sales.Edit(); });
  EXPECT_NE(locked.find("is locked by another program"), std::string::npos) << locked;
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);

  other.Exec(std::string("UPDATE Sale110 SET etc = 'theirs' WHERE sale_no = '") + c.currentAfter +
             "'");
  other.Exec("COMMIT");
  sales.Edit();
  EXPECT_EQ(form.etc->AsString(), "theirs") << "editing began on the row as the file holds it";
  form.houseNo->SetAsString("later");
  sales.Post();
  const Texts row = FileRow(c.currentAfter);
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[3], "later");
  EXPECT_EQ(row[4], "theirs");
  EXPECT_EQ(Sqlite(path).Column("SELECT count(*) FROM Sale110"), Texts{"4"});
}

const Texts kAllSales = {"S-1", "S-2", "S-3", "S-4"};

INSTANTIATE_TEST_SUITE_P(
    Table, CancelLockedTest,
    testing::Values(
        CancelLockedCase{"EditedRow",
                         [](SalesForm& f) {
                           f.sales->Edit();
                           f.houseNo->SetAsString("mine");
                           f.productNo->SetAsString("P-01");
                         },
                         [](data::TDataSet& s) { s.Cancel(); }, kAllSales, "S-2", "H-2", "blue"},
        CancelLockedCase{"InsertedRow",
                         [](SalesForm& f) {
                           f.sales->Insert();
                           f.saleNo->SetAsString("S-9");
                         },
                         [](data::TDataSet& s) { s.Cancel(); }, kAllSales, "S-2", "H-2", "blue"},
        CancelLockedCase{"AppendedRow",
                         [](SalesForm& f) {
                           f.sales->Append();
                           f.saleNo->SetAsString("S-9");
                         },
                         [](data::TDataSet& s) { s.Cancel(); }, kAllSales, "S-4", "", ""},
        CancelLockedCase{"UntouchedInsertedRowLeftByAMove", [](SalesForm& f) { f.sales->Insert(); },
                         [](data::TDataSet& s) { s.Next(); }, kAllSales, "S-2", "H-2", "blue"}),
    [](const testing::TestParamInfo<CancelLockedCase>& info) { return info.param.name; });

// Regression: after an Esc whose read failed, later moves showed the rows as last read.
TEST_F(SaveFailureTest, TheNextMoveAfterACancelThatCouldNotReadReadsTheRowAgain) {
  sales.Next();
  sales.Edit();
  form.houseNo->SetAsString("mine");
  other.Exec("BEGIN EXCLUSIVE");
  SaveError([&] { sales.Cancel(); });
  other.Exec("UPDATE Sale110 SET etc = 'theirs' WHERE sale_no = 'S-2'");
  other.Exec("COMMIT");
  sales.Next();
  EXPECT_EQ(form.saleNo->AsString(), "S-3");
  sales.Prior();
  EXPECT_EQ(form.saleNo->AsString(), "S-2");
  EXPECT_EQ(form.etc->AsString(), "theirs");
  EXPECT_EQ(form.houseNo->AsString(), "H-2");
}

// Regression: editing after a failed read edited a row that was no longer there.
TEST_F(SaveFailureTest, EditingARowRemovedWhileTheRowsCouldNotBeReadEditsNothing) {
  sales.Next();
  sales.Edit();
  form.houseNo->SetAsString("mine");
  other.Exec("BEGIN EXCLUSIVE");
  SaveError([&] { sales.Cancel(); });
  other.Exec("DELETE FROM Sale110 WHERE sale_no = 'S-2'");
  other.Exec("COMMIT");
  sales.Edit();
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(form.saleNo->AsString(), "S-3");
  EXPECT_EQ(Held(), (Texts{"S-1", "S-3", "S-4"}));
}

}  // namespace
}  // namespace datatest
