// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find bar of the real main window: Ctrl+F, typing, F3, Shift+F3, Enter and Esc, driven by
// keys on the shown window over a file whose product numbers have an index (the find answers
// at once) and over one without (the find runs beside the window and its answer arrives
// later), each test on both.
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "platform/MainThread.h"

namespace uitest {
namespace {

// The sales of the tests, in rowid order: sale S-n has the n-th product number.
const std::vector<std::string> kProducts = {"C-111", "P-01",  "c-112", "C-11%",
                                            "C-121", "C-1_1", "",      "C-113"};

class FindBarTest : public GridTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    previous_ = platform::SetMainThreadPoster([](std::function<void()> work) {
      QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
    path = SalesDatabase(dir, 0);
    Sqlite db(path);
    std::string insert = "BEGIN;";
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
      const std::string product = kProducts[i].empty() ? "NULL" : "'" + kProducts[i] + "'";
      insert += "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES ('S-" +
                std::to_string(i + 1) + "', " + product + ", 1);";
    }
    db.Exec(insert + "COMMIT;");
    if (GetParam()) db.Exec("CREATE INDEX sale_product ON Sale110 (product_no);");
    form = std::make_unique<SalesWindow>(path);
    form->Show();
  }
  void TearDown() override {
    GridTest::TearDown();
    form.reset();
    platform::SetMainThreadPoster(std::move(previous_));
  }

  ui::TFindBar& Bar() const { return *form->FindBar1; }
  std::string Result() const { return Bar().ResultLabel()->text().toStdString(); }

  // Waits for the search beside the window, then for what its answer left for after it.
  void Finish() {
    while (Bar().Searching()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Settle();
  }
  void FindKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Key(key, modifiers);
    Finish();
  }
  void FindType(const std::string& text) {
    for (char c : text) {
      Type(std::string(1, c));
      Finish();
    }
  }
  void OpenBar() { FindKey(Qt::Key_F, Qt::ControlModifier); }

 private:
  platform::MainThreadPoster previous_;
};

TEST_P(FindBarTest, CtrlFOpensTheBarAboveTheGridAndEscGivesTheGridTheFocusBack) {
  const QRect grid = Grid().Widget()->geometry();
  EXPECT_FALSE(Bar().IsOpen());
  OpenBar();
  EXPECT_TRUE(Bar().IsOpen());
  EXPECT_EQ(QApplication::focusWidget(), Bar().TextBox());
  EXPECT_EQ(Grid().Widget()->geometry(), grid);
  const QRect bar = Bar().Widget()->geometry();
  EXPECT_LE(bar.bottom(), grid.top());
  EXPECT_GE(bar.top(), 0);
  EXPECT_EQ(Bar().Widget()->parentWidget(), Grid().Widget()->parentWidget());
  FindKey(Qt::Key_Escape);
  EXPECT_FALSE(Bar().IsOpen());
  EXPECT_TRUE(GridHasFocus());
  EXPECT_EQ(Grid().Widget()->geometry(), grid);
}

TEST_P(FindBarTest, TypingFindsFromTheCurrentSaleOnAndF3AndShiftF3WalkTheMatches) {
  OpenBar();
  FindType("c-11");  // S-1 itself matches, and stays current
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_EQ(Result(), "Found.");
  FindType("2");  // c-112: S-3
  EXPECT_EQ(CurrentSale(), "S-3");
  EXPECT_EQ(Bar().AnsweredAtOnce(), GetParam());
  FindKey(Qt::Key_Backspace);  // c-11 again: S-3 still matches
  EXPECT_EQ(CurrentSale(), "S-3");
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* sale;
    bool wrapped;
  } steps[] = {
      {Qt::Key_F3, Qt::NoModifier, "S-4", false},    {Qt::Key_F3, Qt::NoModifier, "S-8", false},
      {Qt::Key_F3, Qt::NoModifier, "S-1", true},     {Qt::Key_F3, Qt::ShiftModifier, "S-8", true},
      {Qt::Key_F3, Qt::ShiftModifier, "S-4", false}, {Qt::Key_Return, Qt::NoModifier, "S-8", false},
      {Qt::Key_Return, Qt::NoModifier, "S-1", true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.sale);
    FindKey(step.key, step.modifiers);
    EXPECT_EQ(CurrentSale(), step.sale);
    if (step.wrapped)
      EXPECT_NE(Result().find("Passed the"), std::string::npos) << Result();
    else
      EXPECT_EQ(Result(), "Found.");
  }
  // F3 goes on from the grid too while the bar is open.
  FindKey(Qt::Key_Escape);
  OpenBar();
  Grid().Widget()->setFocus();
  FindKey(Qt::Key_F3);
  EXPECT_EQ(CurrentSale(), "S-3");
}

TEST_P(FindBarTest, TheTextIsTakenLiterallyAndANumberNoSaleBeginsWithIsSaidInTheBar) {
  const struct {
    const char* text;
    const char* sale;
  } cases[] = {{"C-11%", "S-4"}, {"c-1_", "S-6"}, {"C-12", "S-5"}, {"c-113", "S-8"}};
  OpenBar();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Bar().TextBox()->clear();
    FindType(c.text);
    EXPECT_EQ(CurrentSale(), c.sale);
    FindKey(Qt::Key_F3);  // the only match: found again past the end
    EXPECT_EQ(CurrentSale(), c.sale);
  }
  Bar().TextBox()->clear();
  FindType("C-1*");
  EXPECT_EQ(Result(), "No sale's product number begins with \"C-1*\".");
  EXPECT_EQ(CurrentSale(), "S-8");
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_P(FindBarTest, GoingToAFoundSaleSavesTheChangedRowFirst) {
  Key(Qt::Key_Down);
  ASSERT_EQ(CurrentSale(), "S-2");
  Type("P-03");
  ASSERT_TRUE(Editing());
  OpenBar();
  FindType("c-12");
  EXPECT_EQ(CurrentSale(), "S-5");
  EXPECT_FALSE(Editing());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-2'"),
            std::vector<std::string>{"P-03"});
}

TEST_P(FindBarTest, ARefusedSaveKeepsTheRowStopsTheFindAndIsReportedOnce) {
  Key(Qt::Key_Down);
  Sales().Edit();
  Sales().FieldByName("product_num")->SetAsString("-1");  // the table refuses it
  OpenBar();
  FindType("c-12");
  EXPECT_EQ(boxes.TakeTexts().size(), 1u);
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(Result(), "The find stopped: the changed sale could not be saved.");
  EXPECT_EQ(QApplication::focusWidget(), Bar().TextBox());
  // Enter asks again, once.
  FindKey(Qt::Key_Return);
  EXPECT_EQ(boxes.TakeTexts().size(), 1u);
  EXPECT_EQ(CurrentSale(), "S-2");
  // With the value put right, the find goes on.
  Sales().FieldByName("product_num")->SetAsString("4");
  FindKey(Qt::Key_Return);
  EXPECT_EQ(CurrentSale(), "S-5");
  EXPECT_EQ(File("SELECT product_num FROM Sale110 WHERE sale_no = 'S-2'"),
            std::vector<std::string>{"4"});
}

TEST_P(FindBarTest, AScreenReaderReadsAnEditWithItsCaptionAndTheResultLine) {
  OpenBar();
  FindType("zz");
  QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(Bar().TextBox());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->role(), QAccessible::EditableText);
  EXPECT_EQ(edit->text(QAccessible::Name).toStdString(), "Find product number");
  EXPECT_EQ(edit->text(QAccessible::Description).toStdString(),
            "No sale's product number begins with \"zz\".");
  QAccessibleInterface* result = QAccessible::queryAccessibleInterface(Bar().ResultLabel());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->role(), QAccessible::StaticText);
  EXPECT_EQ(result->text(QAccessible::Name).toStdString(),
            "No sale's product number begins with \"zz\".");
  EXPECT_EQ(Bar().CaptionLabel()->buddy(), Bar().TextBox());
}

// Over many sales a search that must read them runs beside the window: the key returns at
// once with "Searching…" in the bar, the next key or Esc ends it, and its answer comes later.
TEST_P(FindBarTest, ASearchThatReadsTheSalesRunsBesideTheWindowAndEscEndsIt) {
  {
    Sqlite db(path);
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
        "INSERT INTO Sale110 (sale_no, product_no, product_num) SELECT 'T-' || i, 'P-01', 1 "
        "FROM n;");
  }
  OpenBar();
  const auto press = [&](char c) {
    QTest::keyClick(Bar().TextBox(), c);  // no event loop run after it
  };
  // One letter: the index does not answer so short a text.
  press('z');
  EXPECT_TRUE(Bar().Searching());
  EXPECT_EQ(Result(), "Searching…");
  FindKey(Qt::Key_Escape);
  EXPECT_FALSE(Bar().Searching());
  EXPECT_FALSE(Bar().IsOpen());
  Settle();
  EXPECT_EQ(Result(), "");
  EXPECT_EQ(CurrentSale(), "S-1");
  // Once more, to its end: nothing begins with z.
  OpenBar();
  Bar().TextBox()->clear();
  press('z');
  std::set<std::string> shown;
  while (Bar().Searching()) {
    shown.insert(Result());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  Settle();
  EXPECT_TRUE(shown.count("Searching…")) << "the bar said it searched";
  EXPECT_EQ(Result(), "No sale's product number begins with \"z\".");
  EXPECT_EQ(CurrentSale(), "S-1");
}

INSTANTIATE_TEST_SUITE_P(, FindBarTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Indexed") : std::string("Scanned");
                         });

}  // namespace
}  // namespace uitest
