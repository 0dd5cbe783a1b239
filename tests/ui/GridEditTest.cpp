// The cell editor: how it opens and closes, which keys may change a cell, when the cell is
// written into its field, Esc once and twice, and what happens when a write or a save fails.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "GridFixture.h"

namespace uitest {
namespace {

class GridEditTest : public GridTest {
 protected:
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
      Click(0, 0);
      break;
  }
  ASSERT_TRUE(Grid().EditorMode());
  EXPECT_TRUE(Editor().hasFocus());
  EXPECT_EQ(Editor().geometry(), Grid().CellRect(0, 0));
  EXPECT_EQ(Grid().EditorText(), c.text);
  EXPECT_EQ(Editor().selectedText().toStdString(), c.selected);
  EXPECT_EQ(Editor().cursorPosition(), c.caret);
  EXPECT_EQ(Editing(), c.editing);
  EXPECT_EQ(Grid().CellChanged(), c.editing);
  EXPECT_EQ(beeps.count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GridEditorOpeningTest,
    ::testing::Values(OpeningCase{"F2", OpenBy::F2, "P-01", "", 4, false},
                      OpeningCase{"Enter", OpenBy::Enter, "P-01", "P-01", 4, false},
                      OpeningCase{"Character", OpenBy::Character, "X", "", 1, true},
                      OpeningCase{"Backspace", OpenBy::Backspace, "", "", 0, true},
                      OpeningCase{"ClickOnCurrentCell", OpenBy::ClickOnCurrentCell, "P-01", "P-01",
                                  4, false}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return info.param.name; });

TEST_F(GridEditTest, F2InTheOpenEditorMovesTheCaretAfterTheText) {
  Open();
  Key(Qt::Key_Return);
  Key(Qt::Key_Home);
  EXPECT_EQ(Editor().cursorPosition(), 0);
  Key(Qt::Key_F2);
  EXPECT_EQ(Editor().cursorPosition(), 4);
  EXPECT_TRUE(Grid().EditorMode());
}

TEST_F(GridEditTest, LeftRightHomeEndMoveTheCaretWhileTheEditorIsOpen) {
  Open();
  Key(Qt::Key_F2);
  Key(Qt::Key_Left);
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
  QApplication::clipboard()->setText("pasted");
  for (int col : {1, 2}) {
    Key(Qt::Key_Home);
    for (int i = 0; i < col; ++i) Key(Qt::Key_Right);
    const std::string before = Grid().CellText(0, col);
    Key(GetParam().key, GetParam().modifiers);
    if (!Grid().EditorMode()) Key(Qt::Key_F2);
    Key(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(Grid().EditorText(), before) << "column " << col;
    EXPECT_FALSE(Grid().CellChanged());
    EXPECT_FALSE(Editing());
    Key(Qt::Key_Escape);
  }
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

TEST_F(GridEditTest, PastingIntoTheProductNumberCellIsAnAcceptedChange) {
  Open();
  QApplication::clipboard()->setText("P-03");
  Key(Qt::Key_Return);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Grid().EditorText(), "P-03");
  EXPECT_TRUE(Grid().CellChanged());
  EXPECT_TRUE(Editing());
}

TEST_F(GridEditTest, ACharacterTheFieldRefusesBeepsAndChangesNothing) {
  Open(4, {"product_num"});
  Key(Qt::Key_End);
  Type("a");
  EXPECT_EQ(beeps.count, 1);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().EditorText(), "1");
  EXPECT_FALSE(Editing());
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
  for (int col = 0; col < Grid().Columns().Count(); ++col) {
    if (Grid().Columns()[col]->FieldName() == GetParam().field) break;
    Key(Qt::Key_Right);
  }
  Key(Qt::Key_F2);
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
  Type("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(Grid().EditorText(), "ABCDEFGHIJKLMNO");
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"ABCDEFGHIJKLMNO"});
}

// --- Writing the cell ---

TEST_F(GridEditTest, TabWritesTheCellButTheRowIsSavedOnlyWhenLeft) {
  Open();
  Type("P-02");
  EXPECT_EQ(Value("product_no"), "P-01");
  Key(Qt::Key_Tab);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_EQ(Value("product_no"), "P-02");
  EXPECT_EQ(Grid().CellText(0, 1), "-5");
  EXPECT_EQ(Grid().CellText(0, 2), "blue");
  EXPECT_TRUE(Editing());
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
  EXPECT_EQ(Grid().CellText(0, 2), "");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-01"});
}

TEST_F(GridEditTest, TheDatasetsSaveTakesTheEditorsPendingText) {
  Open();
  Type("P-02");
  Sales().Post();
  EXPECT_FALSE(Grid().CellChanged());
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-02"});
}

TEST_F(GridEditTest, TypingIntoAnEmptyTableStartsANewRowWithTheCharacter) {
  Open(0);
  Type("P");
  EXPECT_TRUE(Inserting());
  EXPECT_EQ(Grid().EditorText(), "P");
  EXPECT_EQ(Grid().Indicator(0), ui::TIndicatorMark::Insert);
  Type("-02");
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
  EXPECT_TRUE(Editing());
  Key(Qt::Key_F2);
  EXPECT_EQ(Grid().EditorText(), "P-01");
}

TEST_F(GridEditTest, SecondEscRemovesAnUnsavedNewRow) {
  Open();
  Key(Qt::Key_Down);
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
  Type("-");
  Key(Qt::Key_Return);
  EXPECT_EQ(boxes.TakeTexts(),
            std::vector<std::string>{"'-' is not a valid integer value for field 'product_num'"});
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_TRUE(Grid().CellChanged());
  EXPECT_EQ(Grid().EditorText(), "-");
  Key(Qt::Key_Down);
  EXPECT_EQ(boxes.TakeTexts().size(), 1u);
  EXPECT_EQ(CurrentSale(), "S-1");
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
  Type("-5");
  Key(Qt::Key_Down);
  const std::vector<platform::MessageBoxRequest> shown = boxes.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_TRUE(Editing());
  EXPECT_EQ(Value("product_num"), "-5");
  EXPECT_EQ(Grid().Indicator(0), ui::TIndicatorMark::Edit);
  EXPECT_EQ(File("SELECT product_num FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"1"});
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Value("product_num"), "1");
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
  form->ADOConnection1->Engine()->SetBusyTimeout(50);
  for (int i = 0; i < c.downs; ++i) Key(Qt::Key_Down);
  if (c.insert) Key(Qt::Key_Insert);
  Type("P-03");
  Key(Qt::Key_Return);
  const std::vector<std::string> before = {"P-01", "P-02", "P-03", "P-01"};
  {
    Sqlite other(path);
    other.Exec("BEGIN EXCLUSIVE");
    Key(Qt::Key_Escape);
    const std::vector<std::string> texts = boxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with(
        "The change was undone, but the sales could not be read again: The database file '"))
        << texts[0];
    EXPECT_TRUE(texts[0].ends_with(". They are read again at the next move.")) << texts[0];
    EXPECT_FALSE(Editing());
    EXPECT_FALSE(Inserting());
    EXPECT_EQ(Shown(0), before);
    EXPECT_EQ(CurrentSale(), c.current);
    other.Exec("ROLLBACK");
  }
  Type("P-02");
  Key(Qt::Key_Down);
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{});
  EXPECT_EQ(File(std::string("SELECT product_no FROM Sale110 WHERE sale_no = '") + c.current + "'"),
            std::vector<std::string>{"P-02"});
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
