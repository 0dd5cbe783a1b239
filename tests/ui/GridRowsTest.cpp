// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Moving through the rows and columns with the keyboard and the vertical scroll bar, and the
// rows the grid adds and removes: append past the last row, Insert, Ctrl+Delete.
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include "GridFixture.h"
#include "platform/ErrorReport.h"

namespace uitest {
namespace {

// Sends keys and scroll-bar actions to the grid and checks where they lead in three places: the
// grid's own rows and cells, the dataset behind it, and the database file. A test opens a window
// on numbered sales with S-1 current, acts, then compares. The file is queried apart from the
// grid, which tells a row merely shown from one really saved. Parameterised cases give the
// expected sale as a function of the visible row count, because that depends on the window's
// height. A chosen message-box answer is queued before the key that raises the box.
class GridRowsTest : public GridTest {
 protected:
  static std::string Sale(int number) { return "S-" + std::to_string(number); }
  // The count comes back as text, so tests compare it with strings such as "4". An aggregate query
  // yields one row even for an empty table, so at(0) has a value to return.
  std::string FileCount() const { return File("SELECT count(*) FROM Sale110").at(0); }
};

// --- Keys ---

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  // The sale that becomes current, from S-5 in column 1 of 30 sales, given the number of
  // visible rows; and the column.
  int (*sale)(int visible);
  int col;
};
// A case shows by its name in test output.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class GridKeyTest : public GridRowsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeyTest, MovesFromTheFifthSaleInTheSecondColumn) {
  Open(30);
  // Four steps down from S-1 make S-5 current, away from both ends, so that a move up and a move
  // down can each be seen.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  ASSERT_EQ(CurrentSale(), "S-5");
  ASSERT_EQ(Grid().Col(), 1);
  const int visible = Grid().VisibleRowCount();
  // The expected sales hold only within these bounds. With more than 5 visible rows, Page Up from
  // S-5 reaches S-1 and the bottom visible sale differs from S-5. With fewer than 25, Page Down
  // stays short of the end: 24 visible rows lead to S-29 of 30, which cannot be mistaken for
  // Ctrl+End.
  ASSERT_GT(visible, 5);
  ASSERT_LT(visible, 25);
  Key(GetParam().key, GetParam().modifiers);
  EXPECT_EQ(CurrentSale(), Sale(GetParam().sale(visible)));
  EXPECT_EQ(Grid().Col(), GetParam().col);
  // Moving must have no side effect: no key in the table may start a new row or open the cell
  // editor, not even Alt+Down.
  EXPECT_FALSE(Inserting());
  EXPECT_FALSE(Grid().EditorMode());
}

// S-1 is on the top row, so the bottom visible row holds the sale whose number is the visible
// count. With 10 visible rows, Ctrl+Down gives S-10 and Page Down gives S-15. Shift+Tab is listed
// both as Key_Tab with Shift and as Key_Backtab, the key Qt normally reports for it, and both must
// step left.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeyTest,
    ::testing::Values(
        KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, [](int) { return 4; }, 1},
        KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, [](int) { return 6; }, 1},
        KeyCase{"AltDown", Qt::Key_Down, Qt::AltModifier, [](int) { return 6; }, 1},
        KeyCase{"PageUp", Qt::Key_PageUp, Qt::NoModifier, [](int) { return 1; }, 1},
        KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, [](int v) { return 5 + v; }, 1},
        KeyCase{"CtrlUp", Qt::Key_Up, Qt::ControlModifier, [](int) { return 1; }, 1},
        KeyCase{"CtrlPageUp", Qt::Key_PageUp, Qt::ControlModifier, [](int) { return 1; }, 1},
        KeyCase{"CtrlDown", Qt::Key_Down, Qt::ControlModifier, [](int v) { return v; }, 1},
        KeyCase{"CtrlPageDown", Qt::Key_PageDown, Qt::ControlModifier, [](int v) { return v; }, 1},
        KeyCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, [](int) { return 1; }, 1},
        KeyCase{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, [](int) { return 30; }, 1},
        KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, [](int) { return 5; }, 0},
        KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, [](int) { return 5; }, 2},
        KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, [](int) { return 5; }, 0},
        KeyCase{"End", Qt::Key_End, Qt::NoModifier, [](int) { return 5; }, 2},
        KeyCase{"CtrlLeft", Qt::Key_Left, Qt::ControlModifier, [](int) { return 5; }, 0},
        KeyCase{"CtrlRight", Qt::Key_Right, Qt::ControlModifier, [](int) { return 5; }, 2},
        KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, [](int) { return 5; }, 2},
        KeyCase{"ShiftTab", Qt::Key_Tab, Qt::ShiftModifier, [](int) { return 5; }, 0},
        KeyCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, [](int) { return 5; }, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(GridRowsTest, LeftAndRightStopAtTheEdges) {
  Open();
  Key(Qt::Key_Left);
  EXPECT_EQ(Grid().Col(), 0);
  // End goes to column 2, the last of three. Right must then stay there, unlike Tab, which goes on
  // to the next row.
  Key(Qt::Key_End);
  Key(Qt::Key_Right);
  EXPECT_EQ(Grid().Col(), 2);
  EXPECT_EQ(CurrentSale(), "S-1");
}

TEST_F(GridRowsTest, TabWrapsToTheNextRowAndShiftTabToThePreviousOne) {
  Open();
  Key(Qt::Key_End);
  // Tab in the last column continues at column 0 of the next sale, and Shift+Tab from there goes
  // back to column 2 of the sale before, so the two undo each other.
  Key(Qt::Key_Tab);
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_EQ(Grid().Col(), 0);
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_EQ(Grid().Col(), 2);
}

TEST_F(GridRowsTest, AltDownInTheOpenEditorWithoutAListDoesNothing) {
  Open();
  Key(Qt::Key_F2);
  // With the editor closed the same key moves down a row (the AltDown case above). Here the open
  // editor has to keep it from the grid, so both the row and the editor stay.
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_TRUE(Grid().EditorMode());
}

// --- Appending and inserting ---

TEST_F(GridRowsTest, DownOnTheLastRowAppendsAnUntouchedRowThatUpRemoves) {
  Open();
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Down);
  EXPECT_TRUE(Inserting());
  // The four sales fill rows 0 to 3, so the appended row has index 4 and brings the count to 5.
  EXPECT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Grid().Row(), 4);
  EXPECT_EQ(Grid().Indicator(4), ui::TIndicatorMark::Insert);
  EXPECT_EQ(Grid().CellText(4, 0), "");
  Key(Qt::Key_Down);
  EXPECT_TRUE(Inserting()) << "Down on an untouched appended row does nothing";
  EXPECT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Grid().Row(), 4);
  // Leaving a new row in which nothing was typed drops it instead of saving it, so the grid is
  // back to four rows and S-4 is current.
  Key(Qt::Key_Up);
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(CurrentSale(), "S-4");
  // Four rows in the grid would not prove this alone: an empty sale could still have been written
  // to the file.
  EXPECT_EQ(FileCount(), "4");
}

TEST_F(GridRowsTest, DownFromATypedNewRowSavesItAndAppendsAnother) {
  Open();
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Down);
  Type("P-02");
  Key(Qt::Key_Down);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{});
  EXPECT_EQ(FileCount(), "5");
  // No sale number was typed, so a null sale_no picks out the new row. Its house number H-0 was
  // not typed either, but it must be in the saved row.
  EXPECT_EQ(File("SELECT product_no || '/' || house_no FROM Sale110 WHERE sale_no IS NULL"),
            std::vector<std::string>{"P-02/H-0"});
  EXPECT_TRUE(Inserting());
  // Down saved the typed row and started another below it. The current row is therefore the last
  // one, and the saved sale stands one row above.
  EXPECT_EQ(Grid().Row(), Grid().RowCount() - 1);
  EXPECT_EQ(Grid().CellText(Grid().Row() - 1, 0), "P-02");
  // Only the product number was typed. The colour belongs to product P-02 and has to appear in the
  // saved row as well.
  EXPECT_EQ(Grid().CellText(Grid().Row() - 1, 2), "blue");
}

// Regression: a row inserted in the middle jumped to the table's end once saved.
TEST_F(GridRowsTest, ARowInsertedInTheMiddleStaysWhereItWasTypedAndDownGoesToTheNextSale) {
  Open(30);
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Down);
  ASSERT_EQ(CurrentSale(), "S-5");
  ASSERT_EQ(Grid().Row(), 4);
  // The new row takes index 4, where S-5 stood, and pushes S-5 down to index 5. The checks after
  // the save rely on these positions.
  Key(Qt::Key_Insert);
  Type("P-02");
  Key(Qt::Key_Down);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{});
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(CurrentSale(), "S-5") << "the sale that followed the new row";
  EXPECT_EQ(Grid().Row(), 5);
  // Row 3 is still S-4, whose product is P-01. The saved row follows it at index 4, so it kept its
  // place between S-4 and S-5.
  EXPECT_EQ(Grid().CellText(3, 0), "P-01");
  EXPECT_EQ(Grid().CellText(4, 0), "P-02");
  EXPECT_EQ(Grid().CellText(4, 2), "blue");
  Key(Qt::Key_Down);
  EXPECT_EQ(CurrentSale(), "S-6");
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(FileCount(), "31");
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no IS NULL"),
            std::vector<std::string>{"P-02"});
  // From S-6 the first Up reaches S-5 and the second the new row. That row has no sale number, so
  // it is recognised by its product; a third Up must then find S-4. This shows that the dataset,
  // and not just the picture, has the row in the middle.
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(Value("product_no"), "P-02");
  Key(Qt::Key_Up);
  EXPECT_EQ(CurrentSale(), "S-4");
}

TEST_F(GridRowsTest, TabFromTheLastColumnOfTheLastRowAppendsARow) {
  Open();
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_End);
  // From the last cell of the table Tab has no next row to wrap to, so it appends one, as Down
  // does, and starts in its first column.
  Key(Qt::Key_Tab);
  EXPECT_TRUE(Inserting());
  EXPECT_EQ(Grid().Row(), 4);
  EXPECT_EQ(Grid().Col(), 0);
}

TEST_F(GridRowsTest, InsertThenDownWithoutTypingGivesTheRowBack) {
  Open();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Insert);
  EXPECT_TRUE(Inserting());
  // Insert opens the blank row at index 2, above S-3, which is why the blank stands third in the
  // list of products below.
  EXPECT_EQ(Grid().Row(), 2);
  EXPECT_EQ(Shown(0), (std::vector<std::string>{"P-01", "P-02", "", "P-03", "P-01"}));
  // The untouched row vanishes when left, and S-3 moves back up into its index. Down must stop at
  // S-3 and not go on to S-4.
  Key(Qt::Key_Down);
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(CurrentSale(), "S-3");
  EXPECT_EQ(Shown(0), (std::vector<std::string>{"P-01", "P-02", "P-03", "P-01"}));
  EXPECT_EQ(FileCount(), "4");
}

TEST_F(GridRowsTest, InsertWorksWithTheEditorOpen) {
  Open();
  Key(Qt::Key_F2);
  Key(Qt::Key_Insert);
  EXPECT_TRUE(Inserting());
  // The editor belonged to the row that was current before, so it has to be closed when the new
  // row takes index 0.
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Grid().Row(), 0);
}

TEST_F(GridRowsTest, InsertSavesTheChangedRowFirst) {
  Open();
  Type("P-03");
  Key(Qt::Key_Insert);
  EXPECT_TRUE(Inserting());
  // The value is read from the file while the new row is still unsaved. Finding P-03 there shows
  // that the change to S-1 was saved before the insertion began.
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-03"});
}

// Two separate ways to lock the grid: `readOnly` is passed to SetReadOnly, while `editing` set to
// false takes dgEditing out of the options. Each case uses one of them, so neither setting can
// hide a failure of the other.
struct LockedCase {
  const char* name;
  bool readOnly;
  bool editing;
};
// A case shows by its name in test output.
void PrintTo(const LockedCase& c, std::ostream* os) {
  *os << c.name;
}

class GridLockedTest : public GridRowsTest, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(GridLockedTest, AddsAndChangesNoRows) {
  Open();
  Grid().SetReadOnly(GetParam().readOnly);
  ui::TDBGridOptions options = Grid().Options();
  if (!GetParam().editing) options.Exclude(ui::TDBGridOption::dgEditing);
  Grid().SetOptions(options);
  // Each way of changing rows is tried in turn: Insert, typing over a cell, and Down past the last
  // row.
  Key(Qt::Key_Insert);
  Type("P-02");
  EXPECT_EQ(Grid().CellText(0, 0), "P-01");
  Key(Qt::Key_Escape);
  Key(Qt::Key_End, Qt::ControlModifier);
  // On an unlocked grid this would append a row. Here S-4 has to stay current, with the same four
  // products shown.
  Key(Qt::Key_Down);
  EXPECT_FALSE(Inserting());
  EXPECT_FALSE(Editing());
  EXPECT_EQ(CurrentSale(), "S-4");
  EXPECT_EQ(Shown(0), (std::vector<std::string>{"P-01", "P-02", "P-03", "P-01"}));
  // The refused keys are also silent: typing into a locked grid gives no beep.
  EXPECT_EQ(beeps.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, GridLockedTest,
                         ::testing::Values(LockedCase{"ReadOnly", true, true},
                                           LockedCase{"NoEditing", false, false}),
                         [](const ::testing::TestParamInfo<LockedCase>& info) {
                           return info.param.name;
                         });

TEST_F(GridRowsTest, ReadOnlyGridDeletesNothing) {
  Open();
  Grid().SetReadOnly(true);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  // The file is checked, so a row that was deleted there but still shown would be noticed.
  EXPECT_EQ(FileCount(), "4");
}

// --- Deleting ---

struct DeleteCase {
  const char* name;
  // The answer given to the confirmation box; the two fields after it follow from it.
  platform::MessageAnswer answer;
  std::string count;    // rows in the file afterwards
  std::string current;  // the current sale afterwards
};
// A case shows by its name in test output.
void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

class GridDeleteTest : public GridRowsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridDeleteTest, AsksBeforeDeleting) {
  Open();
  Key(Qt::Key_Down);
  // The answer is queued first because the box is asked for while the key is being handled;
  // afterwards it would be too late.
  boxes.Answer(GetParam().answer);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  const std::vector<platform::MessageBoxRequest> shown = boxes.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Confirm");
  EXPECT_EQ(shown[0].text, "Delete record?");
  EXPECT_EQ(shown[0].icon, platform::MessageIcon::Question);
  EXPECT_EQ(shown[0].buttons, platform::MessageButtons::OkCancel);
  EXPECT_EQ(FileCount(), GetParam().count);
  // After a deletion the sale that followed becomes current, so S-2 gives way to S-3. On Cancel
  // the current sale stays S-2.
  EXPECT_EQ(CurrentSale(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GridDeleteTest,
    ::testing::Values(DeleteCase{"Ok", platform::MessageAnswer::Ok, "3", "S-3"},
                      DeleteCase{"Cancel", platform::MessageAnswer::Cancel, "4", "S-2"}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST_F(GridRowsTest, DeletingAnUnsavedNewRowRemovesOnlyThatRow) {
  Open();
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Down);
  Type("P-02");
  // The row exists only in the dataset at this point, yet the question is asked as for a saved
  // one. No answer is queued here, and the deletion goes ahead, so the boxes' default answer
  // confirms it.
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"Delete record?"});
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(CurrentSale(), "S-4");
  // The file held four sales throughout, so removing the new row must not take S-4 with it.
  EXPECT_EQ(FileCount(), "4");
}

TEST_F(GridRowsTest, CtrlDeleteOnAnEmptyTableDoesNothing) {
  Open(0);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  // With no row to delete, not even the question may appear.
  EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(GridRowsTest, ARefusedDeleteIsReportedAndTheRowStays) {
  Open();
  {
    // The trigger makes SQLite refuse every DELETE on this table with the given text. The inner
    // block ends this second connection before the grid tries to delete.
    Sqlite db(path);
    db.Exec(
        "CREATE TRIGGER keep BEFORE DELETE ON Sale110 BEGIN"
        " SELECT RAISE(ABORT, 'sales are kept'); END;");
  }
  Key(Qt::Key_Delete, Qt::ControlModifier);
  const std::vector<std::string> texts = boxes.TakeTexts();
  // The question comes first and the error second. Only the trigger's own text is searched for in
  // the error, so the wording around it may change.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Delete record?");
  EXPECT_NE(texts[1].find("sales are kept"), std::string::npos) << texts[1];
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_EQ(FileCount(), "4");
}

TEST_F(GridRowsTest, ADeleteRefusedForAnotherProgramsChangeShowsItsValuesAndCanBeRepeated) {
  Open();
  Key(Qt::Key_Down);
  // The grid has already read S-2 with P-02, while the file now holds P-03. The temporary
  // connection ends with this statement, so the refusal that follows comes from the changed value
  // and not from a lock.
  Sqlite(path).Exec("UPDATE Sale110 SET product_no = 'P-03' WHERE sale_no = 'S-2'");
  boxes.Answer(platform::MessageAnswer::Ok);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(boxes.TakeTexts(),
            (std::vector<std::string>{
                "Delete record?",
                "Another program changed this row of 'Sale110' since it was read; nothing was "
                "deleted. Its current values are shown now; delete it again if it should still "
                "go."}));
  EXPECT_EQ(CurrentSale(), "S-2");
  // Index 1 now shows P-03, the other program's value: the refusal read the row again, so the user
  // sees what a second deletion would remove.
  EXPECT_EQ(Shown(0), (std::vector<std::string>{"P-01", "P-03", "P-03", "P-01"}));
  EXPECT_EQ(FileCount(), "4");
  // Moving away and back shows that S-2 can still be left and reached after the refusal. The
  // second deletion then compares with the fresh values, asks once and succeeds.
  Key(Qt::Key_Down);
  Key(Qt::Key_Up);
  boxes.Answer(platform::MessageAnswer::Ok);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"Delete record?"});
  EXPECT_EQ(FileCount(), "3");
  EXPECT_EQ(File("SELECT count(*) FROM Sale110 WHERE sale_no = 'S-2'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(CurrentSale(), "S-3");
}

// --- The vertical scroll bar ---

struct ScrollCase {
  const char* name;
  int start;  // the sale made current first (S-1 is on top)
  QAbstractSlider::SliderAction action;
  // A dragged thumb can rest on 0 to 4, and each position is a command: first sale, page back,
  // stay, page on, last sale.
  int dropAt;  // -1: `action`; else the thumb is dragged to this position and dropped
  int (*sale)(int visible);
};
// A case shows by its name in test output.
void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class GridScrollTest : public GridRowsTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(GridScrollTest, MovesTheDataset) {
  Open(50);
  const ScrollCase& c = GetParam();
  // The last sale is reached by Ctrl+End, the others by their distance from S-1: start 20 moves by
  // 19, and start 1 by 0.
  if (c.start == 50) {
    Key(Qt::Key_End, Qt::ControlModifier);
  } else {
    Sales().MoveBy(c.start - 1);
  }
  ASSERT_EQ(CurrentSale(), Sale(c.start));
  QScrollBar& bar = *Grid().VerticalScrollBar();
  if (c.dropAt < 0) {
    bar.triggerAction(c.action);
  } else {
    // Pressing, moving and releasing the thumb are separate steps, as with the mouse, so the bar
    // sees a finished drag and not just a new value.
    bar.setSliderDown(true);
    bar.setSliderPosition(c.dropAt);
    bar.setSliderDown(false);
  }
  EXPECT_EQ(CurrentSale(), Sale(c.sale(Grid().VisibleRowCount())));
  // The bar shows no exact position: it rests at 0 on the first sale, at 4 on the last and at 2
  // anywhere between. A thumb dropped at 3 therefore springs back to 2 when the page ends short of
  // the last sale.
  EXPECT_EQ(bar.value(), Sales().Bof() ? 0 : Sales().Eof() ? 4 : 2);
}

// A line step scrolls past the edge of the visible rows. With 10 of them, S-1 to S-10 are shown at
// the start, so one step down makes S-11 current; from S-50 the top row is S-41, so one step up
// gives S-40. A page step leads to the same sales. Page back from S-20 is held at S-1 in case more
// than 19 rows are visible.
INSTANTIATE_TEST_SUITE_P(
    Commands, GridScrollTest,
    ::testing::Values(
        ScrollCase{"ArrowDown", 1, QAbstractSlider::SliderSingleStepAdd, -1,
                   [](int v) { return v + 1; }},
        ScrollCase{"ArrowUp", 50, QAbstractSlider::SliderSingleStepSub, -1,
                   [](int v) { return 50 - v; }},
        ScrollCase{"PageDown", 1, QAbstractSlider::SliderPageStepAdd, -1,
                   [](int v) { return 1 + v; }},
        ScrollCase{"PageUp", 50, QAbstractSlider::SliderPageStepSub, -1,
                   [](int v) { return 50 - v; }},
        ScrollCase{"Bottom", 1, QAbstractSlider::SliderToMaximum, -1, [](int) { return 50; }},
        ScrollCase{"Top", 50, QAbstractSlider::SliderToMinimum, -1, [](int) { return 1; }},
        ScrollCase{"DropAtFirst", 20, QAbstractSlider::SliderNoAction, 0, [](int) { return 1; }},
        ScrollCase{"DropPageBack", 20, QAbstractSlider::SliderNoAction, 1,
                   [](int v) { return std::max(1, 20 - v); }},
        ScrollCase{"DropInTheMiddle", 20, QAbstractSlider::SliderNoAction, 2,
                   [](int) { return 20; }},
        ScrollCase{"DropPageOn", 20, QAbstractSlider::SliderNoAction, 3,
                   [](int v) { return 20 + v; }},
        ScrollCase{"DropAtLast", 20, QAbstractSlider::SliderNoAction, 4, [](int) { return 50; }}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

TEST_F(GridRowsTest, AScrollThatCannotSaveTheRowIsReportedAndStays) {
  Open(50, {"product_num"});
  Key(Qt::Key_End);
  Type("-1");
  // Scrolling leaves the row, so the row must be saved first, and -1 is refused. The move is then
  // given up, and the typed value stays in the row for the user to correct.
  Grid().VerticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // Remaining events are handled before the boxes are counted, so a second report of the same
  // failure would show.
  Settle();
  EXPECT_EQ(boxes.TakeTexts().size(), 1u);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(Value("product_num"), "-1");
}

// Values that do not fit their fields, one of them in a column the grid does not show: the
// grid shows every sale and every other product's price and colour, each bad value is
// reported once, after the event that read it, and paging on past the bad rows reports
// nothing more.
TEST_F(GridRowsTest, AValueThatDoesNotFitItsFieldCostsOnlyItself) {
  // As the application does: queued reports are shown once the current event is handled.
  platform::TakeQueuedReports();
  // A zero timer fires once control is back in the event loop, so problems met during one event
  // are gathered into one box.
  platform::SetReportScheduler(
      [] { QTimer::singleShot(0, [] { platform::ShowQueuedReports(); }); });
  // S-100 lies beyond the rows read at start-up.
  path = SalesDatabase(dir, 150);
  // SQLite stores these values whatever type the column declares. 3000000000 is a whole number but
  // exceeds 2147483647, the largest 32-bit integer. They are written before the window exists, so
  // its first read meets them.
  Sqlite(path).Exec(
      "UPDATE product100 SET suggest_price = 'abc' WHERE product_no = 'P-02';"
      "UPDATE Sale110 SET product_num = '' WHERE sale_no = 'S-2';"
      "UPDATE Sale110 SET product_num = 3000000000 WHERE sale_no = 'S-100';");
  form = std::make_unique<SalesWindow>(path);
  form->Show();
  QApplication::processEvents();
  const int visible = Grid().VisibleRowCount();
  std::vector<std::string> products, prices, colours;
  for (int i = 0; i < visible; ++i) {
    products.push_back("P-0" + std::to_string(i % 3 + 1));
    // Prices and colours repeat every three rows. P-02 has lost its price to 'abc' but keeps its
    // colour, blue; P-03 shows neither.
    prices.push_back(std::vector<std::string>{"1500", "", ""}[static_cast<std::size_t>(i % 3)]);
    colours.push_back(std::vector<std::string>{"red", "blue", ""}[static_cast<std::size_t>(i % 3)]);
  }
  EXPECT_EQ(Shown(0), products);
  EXPECT_EQ(Shown(1), prices);
  EXPECT_EQ(Shown(2), colours);
  // Both bad values met at start-up share one box, a line for each. S-100 is not mentioned because
  // it has not been read.
  EXPECT_EQ(boxes.TakeTexts(),
            (std::vector<std::string>{
                "Table 'product100', row 2: column 'suggest_price' holds 'abc', which is not a "
                "whole number; it is shown as blank\nTable 'Sale110', row 2: column "
                "'product_num' holds '', which is not a whole number; it is shown as blank."}));

  // One page more than fits into 150 rows, so the end is reached at any window height: 20 visible
  // rows give 8 pages, or 160 rows. Page Down at the end must stay on S-150.
  const int pages = 150 / visible + 1;
  for (int page = 0; page < pages; ++page) {
    Key(Qt::Key_PageDown);
    // Lets the timer fire after each page, so a report appears after the key that read the value.
    QApplication::processEvents();
  }
  EXPECT_EQ(CurrentSale(), "S-150") << "paging went past the bad row to the end";
  EXPECT_EQ(boxes.TakeTexts(),
            (std::vector<std::string>{"Table 'Sale110', row 100: column 'product_num' holds "
                                      "3000000000, which does not fit in a 32-bit integer; it "
                                      "is shown as blank."}));
  // A second pass over the same rows must stay silent: values already reported are not reported
  // again.
  Key(Qt::Key_Home, Qt::ControlModifier);
  for (int page = 0; page < pages; ++page) Key(Qt::Key_PageDown);
  QApplication::processEvents();
  EXPECT_TRUE(boxes.TakeTexts().empty()) << "each value is reported once";
  // The scheduler is shared by the whole program, so it is removed for the tests that follow.
  platform::SetReportScheduler(nullptr);
}

}  // namespace
}  // namespace uitest
