// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The status line of the real main window: where the current sale stands, after moves, a new
// row, a delete and another program's sales, as shown and as a screen reader is told.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <string>

#include "GridFixture.h"
#include "platform/MainThread.h"

namespace uitest {
namespace {

// Reads the line under the grid that tells the current sale's place and the total, and checks it
// against moves, insertions, deletions and outside changes. The total may still be being counted
// after a change, so most checks go through Counted, which handles events until the count is over.
// Finished work reaches the main thread through a poster that SetUp installs and TearDown puts
// back; without event handling the text would not advance.
class StatusLineTest : public GridTest {
 protected:
  void SetUp() override {
    previous_ = platform::SetMainThreadPoster([](std::function<void()> work) {
      // A queued call runs when qApp's thread next handles events, even if it was posted from that
      // same thread, so the work cannot run in the middle of other code.
      QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
  }
  void TearDown() override {
    GridTest::TearDown();
    // The window goes while this poster is still installed, so work posted during its destruction
    // does not meet the restored one.
    form.reset();
    platform::SetMainThreadPoster(std::move(previous_));
  }

  ui::TStatusLine& Line() const { return *form->StatusLine1; }
  // The line once the count beside the window is over.
  std::string Counted() {
    while (Line().Counting()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Events still pending when the count ends are handled before the text is read. The loop above
    // has no time limit: it ends when Counting() turns false.
    Settle();
    return Line().Text().toStdString();
  }

 private:
  platform::MainThreadPoster previous_;
};

TEST_F(StatusLineTest, StandsUnderTheGridAndIsAStatusBarNamedByThePosition) {
  Open(4);
  EXPECT_EQ(Counted(), "Sale 1 of 4");
  const QRect grid = Grid().Widget()->geometry();
  const QRect line = Line().Widget()->geometry();
  EXPECT_EQ(Line().Widget()->parentWidget(), Grid().Widget()->parentWidget());
  // QRect's bottom is the last row of pixels inside it, so a strict comparison means no overlap.
  // Both rectangles are relative to the same parent, as checked above.
  EXPECT_GT(line.top(), grid.bottom());
  EXPECT_LE(line.bottom(), Line().Widget()->parentWidget()->rect().bottom());
  EXPECT_TRUE(Line().Widget()->isVisible());
  // Qt owns this interface, so it is not deleted here. It is read again after the move to show
  // that a screen reader holding it gets the new position.
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(Line().Widget());
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->role(), QAccessible::StatusBar);
  EXPECT_EQ(told->text(QAccessible::Name).toStdString(), "Sale 1 of 4");
  Key(Qt::Key_Down);
  EXPECT_EQ(told->text(QAccessible::Name).toStdString(), "Sale 2 of 4");
}

TEST_F(StatusLineTest, FollowsMovesToTheEndAndBack) {
  Open(2500);
  EXPECT_EQ(Counted(), "Sale 1 of 2,500");
  // Each step starts where the one before ended, so the order matters: Up gives 2,499 because
  // Ctrl+End came first.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* line;
  } steps[] = {
      {Qt::Key_Down, Qt::NoModifier, "Sale 2 of 2,500"},
      {Qt::Key_End, Qt::ControlModifier, "Sale 2,500 of 2,500"},
      {Qt::Key_Up, Qt::NoModifier, "Sale 2,499 of 2,500"},
      {Qt::Key_Home, Qt::ControlModifier, "Sale 1 of 2,500"},
  };
  for (const auto& step : steps) {
    Key(step.key, step.modifiers);
    EXPECT_EQ(Counted(), step.line) << step.line;
  }
}

TEST_F(StatusLineTest, ANewSaleThenItsPlaceOnceSavedAndTheCountAfterADelete) {
  Open(6);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(Counted(), "Sale 3 of 6");
  Key(Qt::Key_Insert);
  // Read without waiting for a count: an unsaved sale has no place yet, so the text carries no
  // number.
  EXPECT_EQ(Line().Text().toStdString(), "New sale");
  Type("P-02");
  Key(Qt::Key_Up);  // saves the new sale, which stands third, where it was typed
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{});
  // The saved sale raises the total to 7, and Up leads from third place to second.
  EXPECT_EQ(Counted(), "Sale 2 of 7");
  Key(Qt::Key_Down);
  EXPECT_EQ(Counted(), "Sale 3 of 7");
  EXPECT_EQ(Value("product_no"), "P-02");
  Key(Qt::Key_Down);
  EXPECT_EQ(CurrentSale(), "S-3");
  // S-3 is now fourth because the new sale stands before it. Once it is deleted, S-4 moves into
  // fourth place and the total falls to 6.
  EXPECT_EQ(Counted(), "Sale 4 of 7");
  boxes.Answer(platform::MessageAnswer::Ok);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"Delete record?"});
  EXPECT_EQ(CurrentSale(), "S-4");
  EXPECT_EQ(Counted(), "Sale 4 of 6");
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Counted(), "Sale 6 of 6");
}

TEST_F(StatusLineTest, CountsAnotherProgramsSalesAtTheNextRead) {
  Open(4);
  EXPECT_EQ(Counted(), "Sale 1 of 4");
  {
    Sqlite other(path);
    // The window is not told about these rows. Ctrl+End makes it read again, which must bring both
    // S-7 and the new total.
    other.Exec(
        "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES "
        "('S-5', 'P-01', 1), ('S-6', 'P-02', 1), ('S-7', 'P-03', 1);");
  }
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(CurrentSale(), "S-7");
  EXPECT_EQ(Counted(), "Sale 7 of 7");
}

TEST_F(StatusLineTest, NumbersASaleFarFromBothEndsOfALargeTableOnceCounted) {
  path = SalesDatabase(dir, 0);
  {
    // 250,000 sales: more than the stretch a number is counted through without the count.
    Sqlite db(path);
    // One recursive statement numbers the sales from 1 to 250,000, far quicker than separate
    // inserts. The table starts empty, so sale numbers and row order agree.
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250000) "
        "INSERT INTO Sale110 (sale_no, product_no, product_num) "
        "SELECT 'S-' || i, 'P-01', 1 FROM n;");
  }
  form = std::make_unique<SalesWindow>(path);
  form->Show();
  EXPECT_EQ(Counted(), "Sale 1 of 250,000");
  // Jumps straight into the middle, with no neighbouring rows walked through from which the place
  // could be worked out.
  Sales().GotoBookmark(123457);
  EXPECT_EQ(CurrentSale(), "S-123457");
  EXPECT_EQ(Counted(), "Sale 123,457 of 250,000");
  Key(Qt::Key_Down);
  EXPECT_EQ(Counted(), "Sale 123,458 of 250,000");
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Counted(), "Sale 250,000 of 250,000");
}

}  // namespace
}  // namespace uitest
