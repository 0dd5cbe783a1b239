// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The seam for the drop-down lists: what the grid tells a list and which keys it routes to it.
// A scripted list stands in for the pick list and the lookup list.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "GridFixture.h"
#include "ui/CellDropDown.h"

namespace uitest {
namespace {

// What the scripted list saw, and how it behaves.
struct ListScript {
  bool offer = true;  // whether a cell offers the list
  bool open = false;
  // Kept in call order, so a test can check the sequence as well as which calls came.
  std::vector<std::string> calls;
};

// Holds no state of its own: it logs to and reads from a ListScript that the fixture keeps, so a
// test can still see and steer the list after handing it to the grid.
class ScriptedList : public ui::CellDropDown {
 public:
  ScriptedList(ListScript& script, ui::TDBGrid& grid) : script_(script), grid_(grid) {}

  bool EditorOpened(ui::TColumn& column) override {
    script_.calls.push_back("opened " + column.FieldName());
    // False means the cell has no list: the grid then shows no button and sends the list no keys
    // while that editor is open.
    return script_.offer;
  }
  void EditorClosing() override {
    script_.calls.push_back("closing");
    script_.open = false;
  }
  bool IsOpen() const override { return script_.open; }
  // True means the list used the key up; false leaves it for the grid to act on as well.
  bool Key(QKeyEvent& event) override {
    const bool alt = event.modifiers() & Qt::AltModifier;
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (alt && event.key() == Qt::Key_Down) {
      script_.calls.push_back("alt+down");
      script_.open = !script_.open;
      return true;
    }
    if (!script_.open) {
      script_.calls.push_back(enter ? "enter" : "other");
      return false;
    }
    if (enter) {
      // Applies a choice as a list does, then lets the grid act on Enter too.
      script_.calls.push_back("apply");
      script_.open = false;
      // The field is set only if the grid lets the row be modified; a refusal still closes the
      // list.
      if (grid_.CanEditModify()) grid_.SelectedColumn()->Field()->SetAsString("P-03");
      return false;
    }
    script_.calls.push_back("in list");
    // Logged and used up even as it closes the list, so the same Esc does not also close the
    // cell's editor.
    if (event.key() == Qt::Key_Escape) script_.open = false;
    return true;
  }
  void ButtonPressed() override {
    script_.calls.push_back("button");
    script_.open = !script_.open;
  }

 private:
  ListScript& script_;
  ui::TDBGrid& grid_;
};

class GridDropDownTest : public GridTest {
 protected:
  void Install() { Grid().SetDropDown(std::make_unique<ScriptedList>(script, Grid())); }
  // Hands over the log and empties it, so each check sees only the calls since the one before.
  std::vector<std::string> Calls() { return std::exchange(script.calls, {}); }
  ListScript script;
};

TEST_F(GridDropDownTest, AnOfferedListGetsTheListKeysAndTheButton) {
  Open();
  Install();
  Key(Qt::Key_F2);
  EXPECT_EQ(Calls(), std::vector<std::string>{"opened product_no"});
  EXPECT_TRUE(Grid().EditorHasButton());
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(script.open);
  Type("x");
  Key(Qt::Key_Down);
  Key(Qt::Key_Escape);
  // Alt+Down opens the list, then x, Down and Esc each log "in list"; since all are used up, the
  // text stays P-01 and the row S-1.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"alt+down", "in list", "in list", "in list"}));
  EXPECT_TRUE(Grid().EditorMode()) << "Esc closes only the list";
  EXPECT_EQ(Grid().EditorText(), "P-01");
  EXPECT_EQ(CurrentSale(), "S-1");
  EXPECT_FALSE(Editing());

  QLineEdit& editor = *Grid().InplaceEditor();
  // Three pixels from the right edge falls on the button; Esc left the list closed, so this press
  // opens it.
  QTest::mouseClick(&editor, Qt::LeftButton, Qt::NoModifier,
                    QPoint(editor.width() - 3, editor.height() / 2));
  EXPECT_EQ(Calls(), std::vector<std::string>{"button"});
  EXPECT_TRUE(script.open);
}

TEST_F(GridDropDownTest, EnterAppliesTheChoiceThenClosesTheEditor) {
  Open();
  Install();
  Key(Qt::Key_F2);
  Key(Qt::Key_Down, Qt::AltModifier);
  // Drops "opened product_no" and "alt+down" before the part under test.
  Calls();
  Key(Qt::Key_Return);
  // Key returns false after "apply", so the same Enter goes on to close the editor.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"apply", "closing"}));
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_TRUE(Editing());
  EXPECT_EQ(Grid().CellText(0, 0), "P-03");
  // Leaving the row saves it, which puts the choice in the file.
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"P-03"});
}

TEST_F(GridDropDownTest, ACellWithoutAListRoutesNothingAndShowsNoButton) {
  Open();
  script.offer = false;
  Install();
  Key(Qt::Key_Right);
  Key(Qt::Key_F2);
  EXPECT_EQ(Calls(), std::vector<std::string>{"opened suggest_price"});
  EXPECT_FALSE(Grid().EditorHasButton());
  Key(Qt::Key_Down, Qt::AltModifier);
  Key(Qt::Key_Escape);
  // Neither key reached the list, or "alt+down" or "other" would be logged; the closing is told
  // even to a list that declined.
  EXPECT_EQ(Calls(), std::vector<std::string>{"closing"});
  EXPECT_FALSE(script.open);
}

TEST_F(GridDropDownTest, MovingToAnotherCellClosesTheList) {
  Open();
  Install();
  Key(Qt::Key_F2);
  Key(Qt::Key_Down, Qt::AltModifier);
  Calls();
  Click(1, 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"closing"});
  EXPECT_FALSE(script.open);
  EXPECT_EQ(CurrentSale(), "S-2");
}

}  // namespace
}  // namespace uitest
