// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The cell editor: how it opens and closes, which keys may change a cell, when the cell is
// written into its field, Esc once and twice, and what happens when a write or a save fails.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "GridFixture.h"
#include "engine/Connection.h"

namespace uitest {
namespace {

class GridEditTest : public GridTest {
 protected:
  // The line edit outlives each editing session and is merely hidden between them, so
  // Grid().EditorMode(), not this reference, tells whether the editor is open.
  QLineEdit& Editor() const { return *Grid().InplaceEditor(); }
};

// --- Opening ---

enum class OpenBy { F2, Enter, Character, Backspace, ClickOnCurrentCell };

struct OpeningCase {
  const char* name;
  OpenBy action;
  std::string text;      // the editor's text afterwards
  std::string selected;  // its selected text
  int caret;             // its caret position
  bool editing;          // whether the row is being edited afterwards
};
// A case shows by its name in test output.
void PrintTo(const OpeningCase& c, std::ostream* os) {
  *os << c.name;
}

class GridEditorOpeningTest : public GridEditTest,
                              public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(GridEditorOpeningTest, OpensOnTheCurrentCell) {
  Open();
  const OpeningCase& c = GetParam();
  ASSERT_FALSE(Grid().EditorMode());
  switch (c.action) {
    case OpenBy::F2:
      Key(Qt::Key_F2);
      break;
    case OpenBy::Enter:
      Key(Qt::Key_Return);
      break;
    case OpenBy::Character:
      Type("X");
      break;
    case OpenBy::Backspace:
      Key(Qt::Key_Backspace);
      break;
    case OpenBy::ClickOnCurrentCell:
      // The cell is already current, so the click opens its editor. A click on another cell moves
      // there instead.
      Click(0, 0);
      break;
  }
  ASSERT_TRUE(Grid().EditorMode());
  EXPECT_TRUE(Editor().hasFocus());
  EXPECT_EQ(Editor().geometry(), Grid().CellRect(0, 0));
  EXPECT_EQ(Grid().EditorText(), c.text);
  EXPECT_EQ(Editor().selectedText().toStdString(), c.selected);
  // After Enter or a click the whole text is selected with the caret at 0, so the selection runs
  // from the end back to the start. F2 selects nothing and puts the caret at 4, after "P-01".
  EXPECT_EQ(Editor().cursorPosition(), c.caret);
  EXPECT_EQ(Editing(), c.editing);
  // Opening alone changes nothing. Only the two ways that replace the text, a character and
  // Backspace, put the row into editing, and they set the cell-changed mark with it.
  EXPECT_EQ(Grid().CellChanged(), c.editing);
  EXPECT_EQ(beeps.count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GridEditorOpeningTest,
    ::testing::Values(OpeningCase{"F2", OpenBy::F2, "P-01", "", 4, false},
                      OpeningCase{"Enter", OpenBy::Enter, "P-01", "P-01", 0, false},
                      OpeningCase{"Character", OpenBy::Character, "X", "", 1, true},
                      OpeningCase{"Backspace", OpenBy::Backspace, "", "", 0, true},
                      OpeningCase{"ClickOnCurrentCell", OpenBy::ClickOnCurrentCell, "P-01", "P-01",
                                  0, false}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return info.param.name; });

TEST_F(GridEditTest, F2InTheOpenEditorMovesTheCaretAfterTheText) {
  Open();
  Key(Qt::Key_Return);
  Key(Qt::Key_Home);
  EXPECT_EQ(Editor().cursorPosition(), 0);
  // With an editor already open, F2 does not reopen or close it; the caret goes from 0 to 4, the
  // length of "P-01".
  Key(Qt::Key_F2);
  EXPECT_EQ(Editor().cursorPosition(), 4);
  EXPECT_TRUE(Grid().EditorMode());
}

TEST_F(GridEditTest, LeftRightHomeEndMoveTheCaretWhileTheEditorIsOpen) {
  Open();
  Key(Qt::Key_F2);
  Key(Qt::Key_Left);
  // None of these keys may reach the grid, where they would change the column or row. The caret
  // starts at 4, goes left to 0 by Ctrl+Home, back to 4 by End, and Right has nowhere further to
  // go.
  Key(Qt::Key_Left, Qt::ControlModifier);
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_End);
  Key(Qt::Key_Right);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().Col(), 0);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_EQ(Editor().cursorPosition(), 4);
}

// --- Which keys may change a cell ---

struct RefusedKeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
};
// A case shows by its name in test output.
void PrintTo(const RefusedKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class GridLookupCellTest : public GridEditTest,
                           public ::testing::WithParamInterface<RefusedKeyCase> {};

TEST_P(GridLookupCellTest, ChangesNothingAndMakesNoSound) {
  Open();
  // Gives Ctrl+V something to insert; with an empty clipboard the Paste case would pass without
  // testing anything.
  QApplication::clipboard()->setText("pasted");
  for (int col : {1, 2}) {
    // Home makes the count of Right presses start at column 0. It works because the previous round
    // closed the editor with Esc; in an open editor these keys would only move the caret.
    Key(Qt::Key_Home);
    for (int i = 0; i < col; ++i) Key(Qt::Key_Right);
    const std::string before = Grid().CellText(0, col);
    // The key is tried twice, first on the closed cell and then inside the editor, since the two
    // take different paths. The first press may itself open the editor, so F2 is sent only if it
    // did not.
    Key(GetParam().key, GetParam().modifiers);
    if (!Grid().EditorMode()) Key(Qt::Key_F2);
    Key(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(Grid().EditorText(), before) << "column " << col;
    EXPECT_FALSE(Grid().CellChanged());
    EXPECT_FALSE(Editing());
    Key(Qt::Key_Escape);
  }
  // A looked-up cell refuses silently. The beep is for a character that the field of an editable
  // cell refuses.
  EXPECT_EQ(beeps.count, 0);
  EXPECT_EQ(Shown(1), (std::vector<std::string>{"1500", "-5", "", "1500"}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GridLookupCellTest,
    ::testing::Values(RefusedKeyCase{"Letter", Qt::Key_X, Qt::NoModifier},
                      RefusedKeyCase{"Digit", Qt::Key_7, Qt::NoModifier},
                      RefusedKeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier},
                      RefusedKeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier},
                      RefusedKeyCase{"Paste", Qt::Key_V, Qt::ControlModifier},
                      RefusedKeyCase{"Cut", Qt::Key_X, Qt::ControlModifier}),
    [](const ::testing::TestParamInfo<RefusedKeyCase>& info) { return info.param.name; });

// Every way the editor's text can change passes the grid's edit check: in the product-number
// cell the change begins editing and sets the cell-changed mark, so the next typed key adds to
// it and leaving the row saves the whole text; in the looked-up cells nothing changes. (Qt's
// Emacs-style keys, Ctrl+D, Ctrl+K and Ctrl+U, belong to the X11 keyboard scheme, which the
// offscreen platform does not use; the end-to-end test under X covers them.)
struct TextChangeCase {
  const char* name;
  bool atStart;  // the caret is put before the text first
  std::function<void(QLineEdit& editor)> change;
  std::string changed;  // the product-number cell's text "P-01" afterwards
};
// A case shows by its name in test output.
void PrintTo(const TextChangeCase& c, std::ostream* os) {
  *os << c.name;
}

void KeyTo(QLineEdit& editor, int key, Qt::KeyboardModifiers modifiers) {
  // Sends the key straight to the given editor, whichever widget has the focus.
  QTest::keyClick(&editor, static_cast<Qt::Key>(key), modifiers);
}

// Opens the editor's context menu and picks the action whose text begins with `action`
// ("&Paste"...), as a click on it would.
void FromContextMenu(QLineEdit& editor, const char* action) {
  const QPoint at(2, editor.height() / 2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor.mapToGlobal(at));
  QCoreApplication::sendEvent(&editor, &event);
  // A failed ASSERT leaves only this helper. The calling test goes on, and its own checks on the
  // editor's text then fail too.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "no context menu";
  QAction* chosen = nullptr;
  for (QAction* item : menu->actions())
    if (item->text().startsWith(QLatin1String(action))) chosen = item;
  ASSERT_NE(chosen, nullptr) << action;
  // Return triggers the menu's active action, so the chosen one is made active first.
  menu->setActiveAction(chosen);
  QTest::keyClick(menu, Qt::Key_Return);
  QCoreApplication::processEvents();
  // A window system gives the window and its focus back when the menu closes; the offscreen
  // platform does not.
  QApplication::setActiveWindow(editor.window());
  editor.setFocus(Qt::PopupFocusReason);
}

class GridTextChangeTest : public GridEditTest,
                           public ::testing::WithParamInterface<TextChangeCase> {
 protected:
  // Needs a closed editor on entry, because Home and Right choose the cell only then. The second
  // Home comes after F2 and so moves the caret before the text.
  void EditCell(int col) {
    Key(Qt::Key_Home);
    for (int i = 0; i < col; ++i) Key(Qt::Key_Right);
    Key(Qt::Key_F2);
    if (GetParam().atStart) Key(Qt::Key_Home);
  }
};

TEST_P(GridTextChangeTest, PassesTheEditCheck) {
  Open();
  QApplication::clipboard()->setText("Q");
  // The looked-up cells come first, while the row is still unedited. After a change to the product
  // number, Editing() would be true whatever these cells did.
  for (int col : {1, 2}) {
    EditCell(col);
    const std::string before = Grid().EditorText();
    GetParam().change(Editor());
    EXPECT_EQ(Grid().EditorText(), before) << "column " << col;
    EXPECT_FALSE(Grid().CellChanged());
    EXPECT_FALSE(Editing());
    Key(Qt::Key_Escape);
  }
  EXPECT_EQ(Shown(1), (std::vector<std::string>{"1500", "-5", "", "1500"}));

  EditCell(0);
  GetParam().change(Editor());
  EXPECT_EQ(Grid().EditorText(), GetParam().changed);
  EXPECT_TRUE(Grid().CellChanged());
  EXPECT_TRUE(Editing());
  // Some changes leave the caret inside the text, so End makes the 7 land last: the dropped
  // "QP-01" becomes "QP-017", and "01", left by the menu's Delete, becomes "017".
  Key(Qt::Key_End);
  Type("7");
  EXPECT_EQ(Grid().EditorText(), GetParam().changed + "7");
  // Leaving the row saves it. Had the change bypassed the edit check, the file would still hold
  // the old number.
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{GetParam().changed + "7"});
  EXPECT_EQ(beeps.count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GridTextChangeTest,
    ::testing::Values(
        TextChangeCase{"TypedKey", false, [](QLineEdit& e) { KeyTo(e, Qt::Key_Z, {}); }, "P-01z"},
        TextChangeCase{"CtrlV", false,
                       [](QLineEdit& e) { KeyTo(e, Qt::Key_V, Qt::ControlModifier); }, "P-01Q"},
        TextChangeCase{"ShiftInsert", false,
                       [](QLineEdit& e) { KeyTo(e, Qt::Key_Insert, Qt::ShiftModifier); }, "P-01Q"},
        TextChangeCase{"CtrlBackspace", false,
                       [](QLineEdit& e) { KeyTo(e, Qt::Key_Backspace, Qt::ControlModifier); },
                       "P-"},
        TextChangeCase{"ContextMenuPaste", false,
                       [](QLineEdit& e) { FromContextMenu(e, "&Paste"); }, "P-01Q"},
        TextChangeCase{"ContextMenuDelete", true,
                       [](QLineEdit& e) {
                         // Selects "P-", so the menu's Delete leaves "01".
                         e.setSelection(0, 2);
                         FromContextMenu(e, "Delete");
                       },
                       "01"},
        TextChangeCase{"Drop", false, [](QLineEdit& e) { Drop(e, "Q"); }, "QP-01"},
        TextChangeCase{"InputMethod", false, [](QLineEdit& e) { Compose(e, "Q"); }, "P-01Q"}),
    [](const ::testing::TestParamInfo<TextChangeCase>& info) { return info.param.name; });

// Undo and redo keep their history across a save that leaves the editor open; a change they
// make then is a new edit of the row.
TEST_F(GridEditTest, UndoAndRedoAfterTheRowWasSavedBeginEditingAgain) {
  Open();
  Type("P-02");
  // Redo has something to restore only after an undo, so the order matters. "P-02" is saved,
  // undone, saved in its undone form, and then redone to "P-02".
  for (QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo}) {
    const std::string before = Grid().EditorText();
    Sales().Post();
    // These three show that the save cleared the mark and the edit state but left the editor open,
    // so the marks found below come from the undo or redo alone.
    ASSERT_FALSE(Grid().CellChanged());
    ASSERT_FALSE(Editing());
    ASSERT_TRUE(Grid().EditorMode());
    QTest::keySequence(&Editor(), key);
    // Only a difference is asked for, so the test does not depend on how much typing one undo step
    // takes back.
    EXPECT_NE(Grid().EditorText(), before) << QKeySequence(key).toString().toStdString();
    EXPECT_TRUE(Grid().CellChanged());
    EXPECT_TRUE(Editing());
  }
  const std::string redone = Grid().EditorText();
  EXPECT_EQ(redone, "P-02");
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{redone});
}

// A composition shows in the editor before it is committed, so it is checked when it begins.
TEST_F(GridEditTest, AnInputMethodCompositionIsCheckedWhenItBegins) {
  Open();
  // Carries composition text and no commit string. The same event goes first to a looked-up cell
  // and then to the product-number cell.
  QInputMethodEvent composing("Q", {});
  Key(Qt::Key_Right);
  Key(Qt::Key_F2);
  QCoreApplication::sendEvent(&Editor(), &composing);
  EXPECT_FALSE(Editing()) << "a looked-up cell takes no composition";
  EXPECT_FALSE(Grid().CellChanged());
  Key(Qt::Key_Escape);
  Key(Qt::Key_Left);
  Key(Qt::Key_F2);
  QCoreApplication::sendEvent(&Editor(), &composing);
  // The row is in editing before anything is committed. Waiting for the commit would show text in
  // a cell that might then refuse it.
  EXPECT_TRUE(Editing());
  EXPECT_TRUE(Grid().CellChanged());
  QInputMethodEvent committing;
  committing.setCommitString("Q");
  QCoreApplication::sendEvent(&Editor(), &committing);
  // The commit replaces the composition text, so one Q is added and not two.
  EXPECT_EQ(Grid().EditorText(), "P-01Q");
}

TEST_F(GridEditTest, PastingIntoTheProductNumberCellIsAnAcceptedChange) {
  Open();
  QApplication::clipboard()->setText("P-03");
  // Enter opens the editor with the whole text selected, so the paste replaces "P-01" and is not
  // added to it.
  Key(Qt::Key_Return);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Grid().EditorText(), "P-03");
  EXPECT_TRUE(Grid().CellChanged());
  EXPECT_TRUE(Editing());
}

TEST_F(GridEditTest, ACharacterTheFieldRefusesBeepsAndChangesNothing) {
  Open(4, {"product_num"});
  Key(Qt::Key_End);
  // The field takes whole numbers, so a letter is refused. The key still opens the editor, on the
  // unchanged "1", and the row stays out of editing.
  Type("a");
  EXPECT_EQ(beeps.count, 1);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().EditorText(), "1");
  EXPECT_FALSE(Editing());
  // The refused letter has not used up the replacing start: the first accepted character still
  // replaces the "1". The beep count stays at 1, so neither character was refused.
  Type("-7");
  EXPECT_EQ(beeps.count, 1);
  EXPECT_EQ(Grid().EditorText(), "-7");
  EXPECT_TRUE(Editing());
}

struct LengthCase {
  const char* field;
  int limit;  // 0: none
};
// A case shows by its field in test output.
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.field;
}

class GridEditorLengthTest : public GridEditTest,
                             public ::testing::WithParamInterface<LengthCase> {};

TEST_P(GridEditorLengthTest, LimitsTypingToTheFieldsSize) {
  Open(4, {"product_num", "etc"});
  // Steps right until the current column shows the field under test. A field missing from the
  // columns would go unnoticed here, so a new case also needs its field in Open().
  for (int col = 0; col < Grid().Columns().Count(); ++col) {
    if (Grid().Columns()[col]->FieldName() == GetParam().field) break;
    Key(Qt::Key_Right);
  }
  Key(Qt::Key_F2);
  // The product number's limit of 15 and the 30 of price and colour equal the display widths used
  // for sizing the columns. A whole-number field has no limit and gives 0.
  EXPECT_EQ(Grid().EditorMaxLength(), GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(Fields, GridEditorLengthTest,
                         ::testing::Values(LengthCase{"product_no", 15},
                                           LengthCase{"suggest_price", 30}, LengthCase{"color", 30},
                                           LengthCase{"product_num", 0}, LengthCase{"etc", 100}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                           return std::string(info.param.field);
                         });

TEST_F(GridEditTest, TheProductNumberEditorTakesAtMostFifteenCharacters) {
  Open();
  // Twenty letters are typed; the first fifteen, A to O, are kept and the last five are dropped.
  // The saved text shows that the limit holds for the file too.
  Type("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(Grid().EditorText(), "ABCDEFGHIJKLMNO");
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"ABCDEFGHIJKLMNO"});
}

// The product-number cell holds 15 UTF-16 code units, as its field keeps them: a character
// outside the Basic Multilingual Plane (a surrogate pair) takes two. Whatever brings it (a key,
// a paste, a drop, an input method), a character that does not fit whole is left out with the
// beep, and the file never holds half of one.
struct UnitLimitCase {
  const char* name;
  int filled;  // code units typed before the change
  std::function<void(QLineEdit& editor, const QString& text)> change;
  QString brought;  // what the change brings
  QString kept;     // what of it the cell keeps
  int beeps;
};
// A case shows by its name in test output.
void PrintTo(const UnitLimitCase& c, std::ostream* os) {
  *os << c.name;
}

void TypeText(QLineEdit& editor, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&editor, &press);
}

void Paste(QLineEdit& editor, const QString& text) {
  QApplication::clipboard()->setText(text);
  KeyTo(editor, Qt::Key_V, Qt::ControlModifier);
}

const QString kSmile = QString::fromUcs4(U"\U0001F600");
const QString kExtensionB = QString::fromUcs4(U"\U00020000");

class GridUnitLimitTest : public GridEditTest,
                          public ::testing::WithParamInterface<UnitLimitCase> {};

// Regression: the editor's limit counted characters, not UTF-16 units, and kept half of one.
TEST_P(GridUnitLimitTest, KeepsOnlyWholeCharactersThatFit) {
  const UnitLimitCase& c = GetParam();
  Open();
  Type(std::string(static_cast<std::size_t>(c.filled), 'A'));
  ASSERT_EQ(Grid().EditorText(), std::string(static_cast<std::size_t>(c.filled), 'A'));
  c.change(Editor(), c.brought);
  Settle();
  const QString shown = QString(c.filled, u'A') + c.kept;
  EXPECT_EQ(Editor().text(), shown);
  EXPECT_EQ(Editor().cursorPosition(), shown.size());
  EXPECT_EQ(beeps.count, c.beeps);
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{shown.toStdString()});
  EXPECT_EQ(File("SELECT hex(product_no) FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{shown.toUtf8().toHex().toUpper().toStdString()});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GridUnitLimitTest,
    ::testing::Values(
        UnitLimitCase{"TypedPairOpensTheEditor", 0, TypeText, kSmile, kSmile, 0},
        UnitLimitCase{"TypedPairWithOneUnitLeft", 14, TypeText, kSmile, "", 1},
        UnitLimitCase{"TypedPairWithTwoUnitsLeft", 13, TypeText, kSmile, kSmile, 0},
        UnitLimitCase{"TypedLetterWithNoRoomLeft", 15, TypeText, "B", "", 1},
        UnitLimitCase{"PastedPairWithOneUnitLeft", 14, Paste, kExtensionB, "", 1},
        UnitLimitCase{"PastedTextCutBeforeAPair", 13, Paste, "B" + kSmile + "C", "B", 1},
        UnitLimitCase{"PastedTextThatFits", 10, Paste, "B" + kSmile + "C", "B" + kSmile + "C", 0},
        UnitLimitCase{"DroppedPairWithOneUnitLeft", 14, Drop, kSmile, "", 1},
        UnitLimitCase{"ComposedPairWithOneUnitLeft", 14, Compose, kExtensionB, "", 1},
        UnitLimitCase{"ComposedTextCutBeforeAPair", 12, Compose, "BC" + kExtensionB, "BC", 1}),
    [](const ::testing::TestParamInfo<UnitLimitCase>& info) { return info.param.name; });

// --- Writing the cell ---

TEST_F(GridEditTest, TabWritesTheCellButTheRowIsSavedOnlyWhenLeft) {
  Open();
  Type("P-02");
  // Typed text lives in the editor alone until the cell is left, so the field still has its old
  // value here.
  EXPECT_EQ(Value("product_no"), "P-01");
  Key(Qt::Key_Tab);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_EQ(Value("product_no"), "P-02");
  // The looked-up price and colour follow the field as soon as the cell is written, before the row
  // is saved.
  EXPECT_EQ(Grid().CellText(0, 1), "-5");
  EXPECT_EQ(Grid().CellText(0, 2), "blue");
  EXPECT_TRUE(Editing());
  // File() shows what is stored, as opposed to Value(), which shows the row being edited. Between
  // Tab and Down the two differ: "P-01" against "P-02".
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01"});
  Key(Qt::Key_Down);
  EXPECT_FALSE(Editing());
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-02"});
}

TEST_F(GridEditTest, EnterWritesTheCellAndClosesTheEditor) {
  Open();
  Type("P-03");
  Key(Qt::Key_Return);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_FALSE(Grid().CellChanged());
  EXPECT_EQ(Value("product_no"), "P-03");
  EXPECT_EQ(Grid().CellText(0, 0), "P-03");
  // P-03 has no colour, so the blank shows that the lookup ran again; "red" would be left over
  // from P-01.
  EXPECT_EQ(Grid().CellText(0, 2), "");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01"});
}

TEST_F(GridEditTest, TheDatasetsSaveTakesTheEditorsPendingText) {
  Open();
  Type("P-02");
  // The editor is still open and its text has not reached the field. The save must first have the
  // grid write the cell, or the file would keep "P-01".
  Sales().Post();
  EXPECT_FALSE(Grid().CellChanged());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-02"});
}

TEST_F(GridEditTest, TypingIntoAnEmptyTableStartsANewRowWithTheCharacter) {
  Open(0);
  // The blank row of an empty table has no record behind it, so the first character inserts one.
  // That is why the state is inserting and not editing.
  Type("P");
  EXPECT_TRUE(Inserting());
  EXPECT_EQ(Grid().EditorText(), "P");
  EXPECT_EQ(Grid().Indicator(0), ui::TIndicatorMark::Insert);
  Type("-02");
  // Down on the last row saves the new record and starts another, hence two grid rows with the
  // second one current and again being inserted.
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110"), std::vector<std::string>{"P-02"});
  EXPECT_TRUE(Inserting());
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(Grid().CellText(0, 2), "blue");
}

// --- Esc ---

TEST_F(GridEditTest, EscRestoresTheCellThenTheWholeRow) {
  Open();
  Type("P-02");
  Key(Qt::Key_Tab);
  // Tab has already written "P-02" into the field, while the "P-03" typed next stays in the
  // editor. The first Esc therefore returns to "P-02", and the second cancels the row and brings
  // back the stored "P-01" and its price.
  Key(Qt::Key_Home);
  Type("P-03");
  Key(Qt::Key_Escape);
  EXPECT_EQ(Grid().CellText(0, 0), "P-02");
  EXPECT_TRUE(Editing());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Grid().CellText(0, 0), "P-01");
  EXPECT_EQ(Grid().CellText(0, 1), "1500");
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01"});
}

TEST_F(GridEditTest, EscInTheEditorUndoesTheTypingAndKeepsTheRowInEditing) {
  Open();
  Type("P-02");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_FALSE(Grid().CellChanged());
  EXPECT_EQ(Grid().CellText(0, 0), "P-01");
  // The first typed character put the row into editing. Esc takes back the text but not that
  // state, which needs a second Esc.
  EXPECT_TRUE(Editing());
  Key(Qt::Key_F2);
  EXPECT_EQ(Grid().EditorText(), "P-01");
}

TEST_F(GridEditTest, SecondEscRemovesAnUnsavedNewRow) {
  Open();
  Key(Qt::Key_Down);
  // The new row goes in before S-2, so once it is removed S-2 is current again and the four rows
  // are as they were.
  Key(Qt::Key_Insert);
  Type("P-02");
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Inserting());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Inserting());
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_EQ(Shown(0), (std::vector<std::string>{"P-01", "P-02", "P-03", "P-01"}));
  EXPECT_EQ(File("SELECT count(*) FROM Sale110"), std::vector<std::string>{"4"});
}

// --- Failures ---

TEST_F(GridEditTest, AWriteTheFieldRefusesIsReportedAndKeepsTheEditor) {
  Open(4, {"product_num"});
  Key(Qt::Key_End);
  // A lone minus passes the check on single characters, since it may begin a negative number. It
  // fails only when the whole text is converted on writing.
  Type("-");
  Key(Qt::Key_Return);
  EXPECT_EQ(boxes.TakeTexts(),
            std::vector<std::string>{"'-' is not a valid integer value for field 'product_num'"});
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_TRUE(Grid().CellChanged());
  EXPECT_EQ(Grid().EditorText(), "-");
  // Leaving the row tries the write again, which brings a second report. The move is given up, so
  // no refused text is lost.
  Key(Qt::Key_Down);
  EXPECT_EQ(boxes.TakeTexts().size(), 1u);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_TRUE(Grid().EditorMode()) << "the refused text is shown in its cell's editor";
  EXPECT_TRUE(Grid().CellChanged());
  EXPECT_EQ(Grid().EditorText(), "-");
  // Selects the "-" so that the 7 replaces it; otherwise the text would become "-7".
  Key(Qt::Key_A, Qt::ControlModifier);
  Type("7");
  Key(Qt::Key_Down);
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_EQ(File("SELECT product_num FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"7"});
}

TEST_F(GridEditTest, ARefusedSaveIsReportedAndTheRowStaysInEditing) {
  Open(4, {"product_num"});
  Key(Qt::Key_End);
  // "-5" is a valid whole number, so the write into the field succeeds and it is the save that is
  // refused. The field then holds "-5" while the file still holds "1".
  Type("-5");
  Key(Qt::Key_Down);
  const std::vector<platform::MessageBoxRequest> shown = boxes.Take();
  // Stops the test here if no box came, because shown[0] is read next.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(Value("product_num"), "-5");
  EXPECT_EQ(Grid().Indicator(0), ui::TIndicatorMark::Edit);
  EXPECT_EQ(File("SELECT product_num FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"1"});
  // No editor is open after a refused save, so one Esc is enough to cancel the row.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Value("product_num"), "1");
}

// A message box the way a window system without a window manager shows one: the box takes the
// activation and the keyboard, and when it goes nothing activates the main window again.
class WindowStealingBoxes {
 public:
  WindowStealingBoxes() {
    // The handler it replaces is kept and put back by the destructor. The lambda captures this
    // object, which is why it cannot be copied and has to stay in place as long as the handler is
    // installed.
    previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
      texts.push_back(box.text);
      QWidget stealer;
      stealer.setWindowTitle("box");
      stealer.show();
      stealer.activateWindow();
      QApplication::setActiveWindow(&stealer);
      // Lets the activation take effect while the box is up. Afterwards no window is active, so
      // the grid has to win the activation and focus back itself.
      QCoreApplication::processEvents();
      stealer.hide();
      QApplication::setActiveWindow(nullptr);
      return platform::MessageAnswer::Ok;
    });
  }
  ~WindowStealingBoxes() { platform::SetMessageBoxHandler(std::move(previous_)); }
  WindowStealingBoxes(const WindowStealingBoxes&) = delete;
  WindowStealingBoxes& operator=(const WindowStealingBoxes&) = delete;
  std::vector<std::string> texts;

 private:
  platform::MessageBoxHandler previous_;
};

// Keys as the window system hands them to the main window: Qt gives them to the window's focus
// widget, shown or not.
class GridFocusTest : public GridEditTest {
 protected:
  void WindowKey(int key) {
    // Goes to the native window and not to a widget, so Qt's own focus routing picks the receiver.
    // A key sent straight to the grid or editor would hide a misplaced focus.
    QTest::keyClick(form->Window()->windowHandle(), static_cast<Qt::Key>(key));
  }
  void WindowType(const std::string& text) {
    for (char c : text) QTest::keyClick(form->Window()->windowHandle(), c);
  }
  bool HiddenEditorHasTheWindowsFocus() const {
    // The state to be ruled out: keys would go into a line edit that nobody can see.
    return form->Window()->focusWidget() == &Editor() && !Editor().isVisible();
  }
};

// Regression: keys typed after a message box reached a cell the user could not see.
TEST_F(GridFocusTest, KeysAfterAnErrorReportReachOnlyTheCellTheUserSees) {
  Open(4, {"product_num"});
  WindowStealingBoxes stealing;
  Key(Qt::Key_End);
  Type("-");
  Key(Qt::Key_Return);
  ASSERT_EQ(stealing.texts.size(), 1u);
  EXPECT_TRUE(Grid().EditorMode()) << "the refused text stays in the editor";
  EXPECT_EQ(form->Window()->focusWidget(), &Editor());
  // The first Esc closes the editor on the refused text and the second cancels the row, so the
  // loop starts from a row with no pending change.
  WindowKey(Qt::Key_Escape);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_FALSE(HiddenEditorHasTheWindowsFocus());
  WindowKey(Qt::Key_Escape);
  // Each round types into one row and saves it with Down: 7, 8 and 9 go into S-1 to S-3, and S-4
  // keeps its 1.
  for (const char* typed : {"7", "8", "9"}) {
    WindowType(typed);
    EXPECT_TRUE(Grid().EditorMode());
    EXPECT_EQ(Grid().EditorText(), typed);
    WindowKey(Qt::Key_Down);
    EXPECT_FALSE(HiddenEditorHasTheWindowsFocus());
  }
  EXPECT_EQ(File("SELECT product_num FROM Sale110 ORDER BY sale_no"),
            (std::vector<std::string>{"7", "8", "9", "1"}));
  // Still only the report of the refused "-"; none of the three saves raised another.
  EXPECT_TRUE(stealing.texts.size() == 1u);
}

// Regression: after a refused save's box, the focus did not come back to the row being edited.
TEST_F(GridFocusTest, AfterARefusedSaveTheKeysGoToTheRowStillBeingEdited) {
  Open(4, {"product_num"});
  WindowStealingBoxes stealing;
  Key(Qt::Key_End);
  Type("-5");
  Key(Qt::Key_Down);
  ASSERT_EQ(stealing.texts.size(), 1u);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(Grid().CellText(0, 3), "-5");
  // The cell itself was written, so its editor is closed and the focus belongs to the grid. A
  // refused cell, as in the test above, keeps the focus in its editor.
  EXPECT_EQ(form->Window()->focusWidget(), Grid().Widget());
  EXPECT_FALSE(HiddenEditorHasTheWindowsFocus());
  // The activation may still be waiting in the event queue, so it is checked only after the
  // pending events have run.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->Window()->isActiveWindow()) << "the grid activates its window again";
  WindowType("3");
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().EditorText(), "3");
  WindowKey(Qt::Key_Down);
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_EQ(File("SELECT product_num FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"3"});
}

TEST_F(GridFocusTest, AnEditorScrolledOutOfViewTakesNoKeysUntilItsCellIsBack) {
  Open(4, {"etc", "house_no"});
  QScrollBar& bar = *Grid().HorizontalScrollBar();
  // The bar must be able to move further than the first cell's right edge, or the cell would stay
  // partly in view and its editor would not be hidden.
  ASSERT_GT(bar.maximum(), Grid().CellRect(0, 0).right()) << "the columns need scrolling";
  // F2 puts the caret after the text, so X is added to "P-01" and does not replace it.
  Key(Qt::Key_F2);
  Type("X");
  bar.setValue(bar.maximum());
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_FALSE(Editor().isVisible()) << "its cell is out of view";
  // EditorMode() stays true while the line edit is hidden: the editor keeps its text but hands the
  // focus to the grid, which receives the next key.
  EXPECT_EQ(QApplication::focusWidget(), Grid().Widget());
  EXPECT_FALSE(HiddenEditorHasTheWindowsFocus());
  Type("Y");
  EXPECT_EQ(bar.value(), 0) << "typing brings the cell back into view";
  EXPECT_TRUE(Editor().isVisible());
  EXPECT_TRUE(Editor().hasFocus());
  // The key typed at the grid ends up in the same editor, whose text and caret survived the
  // scrolling: "P-01X" becomes "P-01XY".
  EXPECT_EQ(Grid().EditorText(), "P-01XY");
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01XY"});
}

TEST_F(GridFocusTest, AKeyThatReachesAHiddenEditorGoesToTheGrid) {
  Open();
  Key(Qt::Key_F2);
  Key(Qt::Key_Escape);
  ASSERT_FALSE(Grid().EditorMode());
  // Sent straight to the hidden line edit. Down must act as it does on the grid and move to S-2,
  // and the Q after it must open the editor there and replace the text.
  QTest::keyClick(&Editor(), Qt::Key_Down);
  EXPECT_EQ(CurrentSale(), "S-2");
  QTest::keyClick(&Editor(), 'Q');
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_TRUE(Editor().isVisible());
  EXPECT_EQ(Grid().EditorText(), "Q");
  EXPECT_EQ(Value("sale_no"), "S-2");
}

// Esc while another program holds the file's lock past the wait: the change goes at once, so
// the grid shows only what the file holds, and the next change is saved into the right row.
struct EscLockedCase {
  const char* name;
  int downs;            // Down presses from the first row before the change
  bool insert;          // the change is typed into a new row inserted there
  const char* current;  // the sale current after Esc
};
// A case shows by its name in test output.
void PrintTo(const EscLockedCase& c, std::ostream* os) {
  *os << c.name;
}

class GridEscLockedTest : public GridEditTest,
                          public ::testing::WithParamInterface<EscLockedCase> {};

TEST_P(GridEscLockedTest, ShowsOnlyTheFilesRowsThenSavesTheNextChangeIntoTheRightRow) {
  const EscLockedCase& c = GetParam();
  Open();
  // Shortens the wait for the lock, so that Esc soon gives up on reading the file again.
  form->ADOConnection1->Engine()->SetBusyTimeout(50);
  // EditedRow stays on S-1. InsertedRow goes down once to S-2 and inserts before it, so S-2 is the
  // row to return to.
  for (int i = 0; i < c.downs; ++i) Key(Qt::Key_Down);
  if (c.insert) Key(Qt::Key_Insert);
  Type("P-03");
  // Writes the cell and closes the editor, so the single Esc below cancels the whole row and not
  // just the typing.
  Key(Qt::Key_Return);
  const std::vector<std::string> before = {"P-01", "P-02", "P-03", "P-01"};
  {
    // A second connection takes the lock, so the grid cannot read the rows again after the cancel.
    // What it then shows must come from the rows it already holds, without the cancelled change.
    Sqlite other(path);
    other.Exec("BEGIN EXCLUSIVE");
    Key(Qt::Key_Escape);
    const std::vector<std::string> texts = boxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Only the start and the end are compared, because the text between them names the database
    // file, whose path differs from run to run.
    EXPECT_TRUE(texts[0].starts_with(
        "The change was undone, but the sales could not be read again: The database file '"))
        << texts[0];
    EXPECT_TRUE(texts[0].ends_with(". They are read again at the next move.")) << texts[0];
    EXPECT_FALSE(Editing());
    EXPECT_FALSE(Inserting());
    EXPECT_EQ(Shown(0), before);
    EXPECT_EQ(CurrentSale(), c.current);
    // The lock must be gone before the next change, or its save would fail for the same reason.
    other.Exec("ROLLBACK");
  }
  Type("P-02");
  Key(Qt::Key_Down);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{});
  EXPECT_EQ(File(std::string("SELECT product_no FROM Sale110 WHERE sale_no = '") + c.current + "'"),
            std::vector<std::string>{"P-02"});
  // Still four rows: the cancelled insert did not reach the file, and the next change went into an
  // existing row and not into a new one.
  EXPECT_EQ(File("SELECT count(*) FROM Sale110"), std::vector<std::string>{"4"});
}

INSTANTIATE_TEST_SUITE_P(Rows, GridEscLockedTest,
                         ::testing::Values(EscLockedCase{"EditedRow", 0, false, "S-1"},
                                           EscLockedCase{"InsertedRow", 1, true, "S-2"}),
                         [](const ::testing::TestParamInfo<EscLockedCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace uitest
