// Saves that the database refuses, caused for real: another connection holding the write
// lock, a CHECK constraint, a row another program changed or deleted since it was read. Each
// failure keeps the row's state and values, and is followed by a post that succeeds or a
// cancel.
#include <gtest/gtest.h>

#include <functional>

#include "DataFixture.h"
#include "platform/Exceptions.h"

namespace datatest {
namespace {

using Texts = std::vector<std::string>;

class SaveFailureTest : public testing::Test {
 protected:
  SaveFailureTest() {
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

  Texts FileRow(const std::string& saleNo) {
    const auto rows = Sqlite(path).Rows(
        "SELECT sale_no, product_no, product_num, house_no, etc FROM Sale110 WHERE sale_no = '" +
        saleNo + "'");
    return rows.empty() ? Texts{} : rows.front();
  }

  TempDir dir;
  std::string path = StandardDatabase(dir);
  SalesForm form{path};
  RecordingLink link;
  data::TADOQuery& sales = *form.sales;
  Sqlite other{path};  // another program using the same file
};

struct PostFailureCase {
  const char* name;
  std::function<void(Sqlite& other)> cause;  // after the row was read, before the post
  const char* field;
  const char* value;
  // Makes the next post possible and returns true, or returns false: the row is cancelled.
  std::function<bool(Sqlite& other, SalesForm& form)> resolve;
  Texts fileAfter;  // the row S-1 in the file at the end ({} when it is gone)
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
  SaveError([&] { sales.Post(); });
  EXPECT_EQ(sales.State(), data::TDataSetState::dsEdit);
  EXPECT_TRUE(sales.Modified());
  EXPECT_EQ(field->AsString(), c.value);
  EXPECT_EQ(form.saleNo->AsString(), "S-1");
  EXPECT_EQ(link.Take(), (Texts{"update"})) << "no state change, no rows read";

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
                        Texts{"S-1", "P-01", "2", "mine", "first"}},
        PostFailureCase{"CheckConstraint", [](Sqlite&) {}, "product_num", "-1",
                        [](Sqlite&, SalesForm& f) {
                          f.productNum->SetAsString("3");
                          return true;
                        },
                        Texts{"S-1", "P-01", "3", "H-1", "first"}},
        PostFailureCase{"RowChangedByAnotherProgram",
                        [](Sqlite& o) {
                          o.Exec("UPDATE Sale110 SET house_no = 'other' WHERE sale_no = 'S-1'");
                        },
                        "house_no", "mine", [](Sqlite&, SalesForm&) { return false; },
                        Texts{"S-1", "P-01", "2", "other", "first"}},
        // The whole row is compared: the row the user edits is not the file's any more.
        PostFailureCase{
            "AnotherColumnChangedByAnotherProgram",
            [](Sqlite& o) { o.Exec("UPDATE Sale110 SET etc = 'other' WHERE sale_no = 'S-1'"); },
            "house_no", "mine", [](Sqlite&, SalesForm&) { return false; },
            Texts{"S-1", "P-01", "2", "H-1", "other"}},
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
                        Texts{"S-1", "P-01", "2", "mine", "first"}},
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
                        Texts{"S-1", "P-01", "2", "mine", "first"}},
        PostFailureCase{"RowDeletedByAnotherProgram",
                        [](Sqlite& o) { o.Exec("DELETE FROM Sale110 WHERE sale_no = 'S-1'"); },
                        "house_no", "mine", [](Sqlite&, SalesForm&) { return false; }, Texts{}}),
    [](const testing::TestParamInfo<PostFailureCase>& info) { return info.param.name; });

TEST_F(SaveFailureTest, CancelAfterAChangeByAnotherProgramShowsItsValues) {
  sales.Edit();
  other.Exec("UPDATE Sale110 SET house_no = 'other' WHERE sale_no = 'S-1'");
  form.houseNo->SetAsString("mine");
  SaveError([&] { sales.Post(); });
  sales.Cancel();
  EXPECT_EQ(form.houseNo->AsString(), "other");
}

TEST_F(SaveFailureTest, CancelAfterADeletionByAnotherProgramShowsTheNextRow) {
  sales.Next();
  sales.Edit();
  other.Exec("DELETE FROM Sale110 WHERE sale_no = 'S-2'");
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
    db.Exec(
        "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
        " product_item VARCHAR(1), product_color VARCHAR(20), product_size VARCHAR(10),"
        " product_picture VARCHAR(100), product_unit VARCHAR(10), suggest_price INTEGER,"
        " modify_date VARCHAR(10), etc VARCHAR(100));"
        "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15) GENERATED ALWAYS AS"
        " ('P-' || product_num) VIRTUAL, product_num INTEGER, house_no VARCHAR(10),"
        " etc VARCHAR(100));"
        "INSERT INTO Sale110 (sale_no, product_num) VALUES ('S-1', 1);");
    AddStandardProducts(db);
  }
  SalesForm form(path);
  form.sales->Edit();
  form.saleProductNo->SetAsString("P-02");
  try {
    form.sales->Post();
    ADD_FAILURE() << "the post succeeded";
  } catch (const platform::EOleException& error) {
    EXPECT_EQ(error.Message(),
              "The column 'product_no' of table 'Sale110' cannot be written: the database "
              "computes its values; nothing was saved");
  }
  EXPECT_EQ(form.sales->State(), data::TDataSetState::dsEdit);
  EXPECT_EQ(form.saleProductNo->AsString(), "P-02");
  EXPECT_EQ(Sqlite(path).Rows("SELECT product_no, product_num FROM Sale110"),
            (std::vector<Texts>{{"P-1", "1"}}));
}

}  // namespace
}  // namespace datatest
