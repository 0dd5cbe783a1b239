// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's life as the program lives it: creation from the design, the openings in
// their order, the reports of a missing database, and the shut-down order.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/CommandLine.h"
#include "data/DatabaseLocation.h"
#include "tests/support/MainWindow.h"

namespace apptest {

using testsupport::MainWindow;
using testsupport::TraceLog;
namespace {

using testsupport::Sqlite;
using testsupport::TempDir;

// Creates db2.mdb in `dir` with the sales tables, one product and one sale of it. The sale's P-01
// matches the product's key, so the first sales row can show that product's colour and price. The
// Sqlite object is local and is gone before the caller builds its window on the file.
void WriteDatabase(const TempDir& dir) {
  Sqlite db(dir.File("db2.mdb"));
  testsupport::CreateSalesTables(db);
  testsupport::AddProduct(db, "P-01", "red", "1500");
  testsupport::AddSale(db, "S-1", "P-01", "2");
}

// Compares the whole list of names, so a missing, extra or displaced component fails the test just
// as a wrong name does.
TEST(StartUp, CreatesTheDesignsComponentsInDesignOrder) {
  TempDir dir;
  WriteDatabase(dir);
  MainWindow window(dir.Path());
  std::vector<std::string> names;
  // The list is flat: a dataset's fields stand beside it, right after it, and not under it.
  // DBGrid1 comes first although the DataSource1 it refers to is created much later, so the
  // references can't all be filled at the moment each component is made.
  for (const platform::TComponent* c : window->Components()) names.push_back(c->Name());
  const std::vector<std::string> expected = {"DBGrid1",
                                             "ADOConnection1",
                                             "ADOQuery1",
                                             "ADOQuery1product_no",
                                             "ADOQuery1product_kind",
                                             "ADOQuery1product_item",
                                             "ADOQuery1product_color",
                                             "ADOQuery1product_size",
                                             "ADOQuery1product_picture",
                                             "ADOQuery1product_unit",
                                             "ADOQuery1suggest_price",
                                             "ADOQuery1modify_date",
                                             "ADOQuery1etc",
                                             "ADOQuery2",
                                             "ADOQuery2sale_no",
                                             "ADOQuery2product_no",
                                             "ADOQuery2product_num",
                                             "ADOQuery2house_no",
                                             "ADOQuery2etc",
                                             "ADOQuery2color",
                                             "ADOQuery2suggest_price",
                                             "DataSource1",
                                             "FindBar1",
                                             "StatusLine1"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(window->Caption(), "Form1");
  // QRect takes left, top, width and height: the frame starts at 192, 114 and is 696 wide and 480
  // high.
  EXPECT_EQ(window->DesignedFrame(), QRect(192, 114, 696, 480));
  // Every reference the class declares is filled.
  EXPECT_EQ(window->ADOQuery2suggest_price->LookupDataSet, window->ADOQuery1);
  // Together with the next line this follows the path of the rows: the grid reads DataSource1,
  // which reads the sales dataset ADOQuery2. The product dataset ADOQuery1 is reached only as the
  // price field's lookup here.
  EXPECT_EQ(window->DataSource1->DataSet(), window->ADOQuery2);
  EXPECT_EQ(window->DBGrid1->DataSource(), window->DataSource1);
}

TEST(StartUp, RunsTheLoadedStepsAndOpeningsInOrder) {
  TempDir dir;
  WriteDatabase(dir);
  // The log has to exist before the window, because the loaded steps and the openings run while
  // the window is being constructed.
  TraceLog trace;
  MainWindow window(dir.Path());
  // This differs from the creation order in two ways. The form comes first, and each dataset comes
  // after its own fields: ADOQuery1 was created before ADOQuery1product_no but is loaded after
  // ADOQuery1etc. A dataset opens in its loaded step, so by then its fields have had theirs.
  const std::vector<std::string> loaded = {"Form1 loaded",
                                           "DBGrid1 loaded",
                                           "ADOConnection1 loaded",
                                           "ADOQuery1product_no loaded",
                                           "ADOQuery1product_kind loaded",
                                           "ADOQuery1product_item loaded",
                                           "ADOQuery1product_color loaded",
                                           "ADOQuery1product_size loaded",
                                           "ADOQuery1product_picture loaded",
                                           "ADOQuery1product_unit loaded",
                                           "ADOQuery1suggest_price loaded",
                                           "ADOQuery1modify_date loaded",
                                           "ADOQuery1etc loaded",
                                           "ADOQuery1 loaded",
                                           "ADOQuery2sale_no loaded",
                                           "ADOQuery2product_no loaded",
                                           "ADOQuery2product_num loaded",
                                           "ADOQuery2house_no loaded",
                                           "ADOQuery2etc loaded",
                                           "ADOQuery2color loaded",
                                           "ADOQuery2suggest_price loaded",
                                           "ADOQuery2 loaded",
                                           "DataSource1 loaded",
                                           "FindBar1 loaded",
                                           "StatusLine1 loaded"};
  EXPECT_EQ(trace.Only({"loaded"}), loaded);
  // The connection goes first since both datasets read through it, and the products precede the
  // sales, which look up their prices there. The log is filtered separately for the two kinds of
  // entry, so how openings fall between loaded steps is not checked here.
  const std::vector<std::string> opened = {"ADOConnection1 open", "ADOQuery1 open",
                                           "ADOQuery2 open"};
  EXPECT_EQ(trace.Only({"open"}), opened);
  EXPECT_TRUE(window->ADOQuery2->Active());
  // The sale was written with only its number, product and quantity, so "red" and "1500" can come
  // only from product P-01. They also show that the dataset stands on its first row after opening.
  EXPECT_EQ(window->ADOQuery2color->AsString(), "red");
  EXPECT_EQ(window->ADOQuery2suggest_price->AsString(), "1500");
}

TEST(StartUp, ShutsDownInReverseCreationOrderClosingSalesProductsConnection) {
  TempDir dir;
  WriteDatabase(dir);
  MainWindow window(dir.Path());
  // Made after the window, so the log covers the shut-down and not the start.
  TraceLog trace;
  // The window is destroyed by hand while the log is still alive. Left to the end of the scope,
  // the log would go first, as locals are destroyed in reverse order, and would miss the entries.
  window.Destroy();
  // Creation order reversed, with one exception: DBGrid1, created first, goes before DataSource1,
  // so the grid never outlives the source it reads. Each dataset closes while its fields still
  // exist, then the fields go from last to first, then the dataset itself. The connection closes
  // only when both datasets are gone.
  const std::vector<std::string> expected = {"Form1 hide",
                                             "Form1 destroy window",
                                             "StatusLine1 destroy",
                                             "FindBar1 destroy",
                                             "DBGrid1 destroy",
                                             "DataSource1 destroy",
                                             "ADOQuery2 close",
                                             "ADOQuery2suggest_price destroy",
                                             "ADOQuery2color destroy",
                                             "ADOQuery2etc destroy",
                                             "ADOQuery2house_no destroy",
                                             "ADOQuery2product_num destroy",
                                             "ADOQuery2product_no destroy",
                                             "ADOQuery2sale_no destroy",
                                             "ADOQuery2 destroy",
                                             "ADOQuery1 close",
                                             "ADOQuery1etc destroy",
                                             "ADOQuery1modify_date destroy",
                                             "ADOQuery1suggest_price destroy",
                                             "ADOQuery1product_unit destroy",
                                             "ADOQuery1product_picture destroy",
                                             "ADOQuery1product_size destroy",
                                             "ADOQuery1product_color destroy",
                                             "ADOQuery1product_item destroy",
                                             "ADOQuery1product_kind destroy",
                                             "ADOQuery1product_no destroy",
                                             "ADOQuery1 destroy",
                                             "ADOConnection1 close",
                                             "ADOConnection1 destroy",
                                             "Form1 destroy"};
  // One filter for all the kinds keeps closes and destructions in a single sequence, so the place
  // of each close among the destructions is checked too.
  EXPECT_EQ(trace.Only({"hide", "destroy window", "destroy", "close"}), expected);
}

// The three reports of a missing db2.mdb at `path`, in their order, as the engine words them.
std::vector<std::string> MissingFileReports(const std::string& path) {
  // The texts are alike because the connection and each of the two datasets make their own try at
  // the same file. A caller expecting a longer first report appends to element 0.
  return {"Could not find file '" + path + "'", "Could not find file '" + path + "'",
          "Could not find file '" + path + "'"};
}

TEST(StartUp, AMissingDatabaseGivesThreeReportsAndAnEmptyWindow) {
  TempDir dir;
  // Must stand before the window is built, since the reports come up during its construction.
  testsupport::BoxRecorder boxes;
  MainWindow window(dir.Path());
  ASSERT_EQ(boxes.Shown().size(), 3u) << "connection, product dataset, sales dataset";
  for (const auto& box : boxes.Shown()) EXPECT_EQ(box.icon, platform::MessageIcon::Error);
  // The expected texts hold the full path, which also proves that the file was sought in the
  // folder given to the window.
  EXPECT_EQ(boxes.Texts(), MissingFileReports(dir.File("db2.mdb")));
  // The failed openings don't escape the window's constructor: the window exists, with the
  // connection and both datasets closed.
  EXPECT_FALSE(window->ADOConnection1->Connected());
  EXPECT_FALSE(window->ADOQuery1->Active());
  EXPECT_FALSE(window->ADOQuery2->Active());
  EXPECT_TRUE(window->DBGrid1->Columns()[0]->PickList().IsEmpty());
  // The grid counts one row, not zero, even with no open dataset behind it.
  EXPECT_EQ(window->DBGrid1->RowCount(), 1) << "one blank row";
}

TEST(StartUp, ADatabaseFromAnotherDirectoryIsNotUsed) {
  TempDir dir;
  WriteDatabase(dir);
  // A usable database lies in `dir`, but the window is given this second, empty folder. The three
  // reports show that the first folder's file isn't picked up.
  TempDir elsewhere;
  testsupport::BoxRecorder boxes;
  MainWindow window(elsewhere.Path());
  EXPECT_EQ(boxes.Shown().size(), 3u);
  EXPECT_FALSE(window->ADOQuery2->Active());
}

// The first start from the menu: the connection's report says where the program looked and how
// to put a database there; the datasets' reports of the same file stay the engine's.
TEST(StartUp, AMissingShopFolderDatabaseIsReportedWithWhereToPutOne) {
  TempDir home;
  // The window runs in a folder other than the home, so a search in the working folder would put
  // the wrong path into the reports.
  TempDir working;
  // The first two settings are unset, so the shop folder has to follow from the home path alone.
  const app::Environment environment{std::nullopt, std::nullopt, home.Path()};
  const app::CommandLine line = app::ReadCommandLine({"sales", "--shop-folder"});
  // Spelled out here and not asked of the program, so that the test checks the folder the program
  // derives.
  const std::string folder = home.File(".local/share/org.shopsales.Sales");
  // The location and the advice are set through free functions and outlive a window. Both must be
  // in place before the window is built, because it connects during construction.
  data::UseDatabaseLocation(app::DatabaseChoice(line, environment));
  data::SetOpenFailureAdvice(app::FirstRunAdvice(line, environment));
  // Declared outside the block, as the recorder holding the texts is gone when the block ends.
  std::vector<std::string> texts;
  {
    testsupport::BoxRecorder boxes;
    MainWindow window(working.Path());
    texts = boxes.Texts();
    EXPECT_FALSE(window->ADOQuery2->Active());
  }
  // Puts both settings back once the window is gone; otherwise later tests in this process would
  // look in this test's home. The check inside the block is an EXPECT, which doesn't leave the
  // test on failure, so these lines still run.
  data::UseDatabaseLocation(std::nullopt);
  data::SetOpenFailureAdvice({});
  std::vector<std::string> expected = MissingFileReports(folder + "/db2.mdb");
  // Only the connection's report, element 0, gets the advice; elements 1 and 2 must stay the plain
  // engine text. The folder appears as its real path in the sentence, but with ~ in the commands
  // to type.
  expected[0] +=
      "\n\n"
      "sales looked for the shop's database, db2.mdb, in the shop folder " +
      folder +
      ".\n"
      "To try the program on a demo database there, run:\n"
      "    mkdir -p ~/.local/share/org.shopsales.Sales\n"
      "    salesdb create ~/.local/share/org.shopsales.Sales/db2.mdb\n"
      "Or put the shop's database there as db2.mdb, or a symbolic link to it. Several tills "
      "share one database on a PostgreSQL server, never a file on a network folder: start "
      "sales with --database and the server (see sales --help).";
  EXPECT_EQ(texts, expected);
  // Looking for the database must not create its folder, not even when the advice tells the user
  // to.
  EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is made in the shop folder";
}

}  // namespace
}  // namespace apptest
