// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader gets from the grid, its editor and both lists, read through Qt's
// accessibility interfaces as the platform's bridge reads them, and the events it hears while
// the grid is used with the keys.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "GridFixture.h"
#include "ui/Accessible_p.h"
#include "ui/CellLists_p.h"

namespace uitest {
namespace {

// One event as a screen reader hears it: what happened and to what.
struct Heard {
  QAccessible::Event type;
  QAccessible::Role role;
  std::string name;
};

// Points to the running test's events. The update handler is a plain function that cannot carry
// the fixture, so it finds the list here; while this is null, events are dropped.
std::vector<Heard>* heard = nullptr;

// What the platform's bridge does when a screen reader starts or stops listening.
void SetListening(bool listening) {
  // Qt's public interface can't switch this on for the platform, hence the private headers. A
  // failed assertion leaves only this function, which is why Listen checks isActive afterwards.
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  ASSERT_NE(platform, nullptr);
  platform->setActive(listening);
}

// Copies the role and name at the moment of the event, because the event does not outlive the call
// and the target's text may change later. An event without a target is kept with no role and an
// empty name.
void Record(QAccessibleEvent* event) {
  if (!heard) return;
  QAccessibleInterface* target = event->accessibleInterface();
  heard->push_back(Heard{event->type(), target ? target->role() : QAccessible::NoRole,
                         target ? target->text(QAccessible::Name).toStdString() : std::string()});
}

std::string Name(QAccessibleInterface* iface) {
  return iface ? iface->text(QAccessible::Name).toStdString() : "<none>";
}

class AccessibilityTest : public GridTest {
 protected:
  void SetUp() override {
    heard = &events;
    previous_ = QAccessible::installUpdateHandler(Record);
  }
  // Listening stops and the old handler returns before the base class cleans up, so nothing that
  // happens during its cleanup is recorded.
  void TearDown() override {
    SetListening(false);
    QAccessible::installUpdateHandler(previous_);
    heard = nullptr;
    GridTest::TearDown();
  }

  // Opens the window with assistive technology listening and lists with a steady clock.
  void Listen(int sales = 4) {
    // Comes before Open so that the window is built with a reader already listening. The events of
    // opening are cleared at the end, so a test starts with an empty list.
    SetListening(true);
    ASSERT_TRUE(QAccessible::isActive());
    Open(sales);
    auto lists = std::make_unique<ui::CellLists>(Grid());
    // With the clock standing still, no time passes between two keys, so letters typed into a list
    // belong to one search however slowly the test runs.
    lists->SetClock([] { return 0; });
    Grid().SetDropDown(std::move(lists));
    Settle();
    events.clear();
  }
  // Lets the grid tell what the last key changed.
  static void Settle() { QCoreApplication::processEvents(); }
  // Use this where the events of a key are checked. Key alone leaves what the grid has still to
  // tell waiting for the event loop.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Key(key, modifiers);
    Settle();
  }

  QAccessibleInterface* Table() const {
    // Qt caches the interface and owns it, so callers must not delete it. The tests also compare
    // such pointers, expecting the same object for the same cell each time.
    return QAccessible::queryAccessibleInterface(Grid().Widget());
  }
  QAccessibleInterface* Cell(int row, int col) const {
    return Table()->tableInterface()->cellAt(row, col);
  }
  // The events of `type` heard so far, as "role name".
  std::vector<std::string> HeardOf(QAccessible::Event type) const {
    // Keeps the order in which the events were heard and their repeats, so comparing the whole
    // list also proves that nothing else of that type was told.
    std::vector<std::string> out;
    for (const Heard& event : events) {
      if (event.type == type)
        out.push_back(std::to_string(static_cast<int>(event.role)) + " " + event.name);
    }
    return out;
  }
  // Builds the text HeardOf gives for a cell, unlike the overload with row and column, which finds
  // the cell itself. Cell("P-02") is "29 P-02", 29 being the number of Qt's Cell role.
  static std::string Cell(const std::string& name) {
    return std::to_string(static_cast<int>(QAccessible::Cell)) + " " + name;
  }
  static std::string Item(const std::string& name) {
    return std::to_string(static_cast<int>(QAccessible::ListItem)) + " " + name;
  }
  static std::string Text(const std::string& name) {
    return std::to_string(static_cast<int>(QAccessible::EditableText)) + " " + name;
  }

  std::vector<Heard> events;

 private:
  QAccessible::UpdateHandler previous_ = nullptr;
};

TEST_F(AccessibilityTest, NothingIsToldWhileNoAssistiveTechnologyListens) {
  // Opens without Listen, so the handler is installed but accessibility is off. Moving, opening
  // the editor, typing and cancelling must all stay silent.
  Open();
  events.clear();
  Key(Qt::Key_Down);
  Key(Qt::Key_F2);
  Type("9");
  Key(Qt::Key_Escape);
  Settle();
  EXPECT_TRUE(events.empty());
}

TEST_F(AccessibilityTest, TheGridIsATableOfTheRowsItShowsUnderTheColumnTitles) {
  Listen(3);
  QAccessibleInterface* table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->columnCount(), 3);
  ASSERT_EQ(cells->rowCount(), 3);
  // Each row: its header, then its cells.
  EXPECT_EQ(table->childCount(), 3 + 3 * 4);
  const std::vector<std::string> titles = {"product_no", "suggest_price", "color"};
  for (int col = 0; col < 3; ++col) {
    EXPECT_EQ(cells->columnDescription(col).toStdString(), titles[col]);
    QAccessibleInterface* header = table->child(col);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(Name(header), titles[col]);
    const auto headers = Cell(0, col)->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0], header);
  }
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      QAccessibleInterface* cell = Cell(row, col);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
      EXPECT_EQ(Name(cell), Grid().CellText(row, col)) << row << "," << col;
      EXPECT_EQ(cell->parent(), table);
      EXPECT_EQ(table->indexOfChild(cell), 3 + row * 4 + 1 + col);
      EXPECT_EQ(table->child(3 + row * 4 + 1 + col), cell);
      EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
      const auto rowHeaders = cell->tableCellInterface()->rowHeaderCells();
      ASSERT_EQ(rowHeaders.size(), 1);
      EXPECT_EQ(rowHeaders[0]->role(), QAccessible::RowHeader);
      EXPECT_EQ(Name(rowHeaders[0]), std::to_string(row + 1));
      EXPECT_EQ(table->child(3 + row * 4), rowHeaders[0]);
      EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }
  }
  EXPECT_EQ(Name(Cell(1, 0)), "P-02");
  EXPECT_EQ(Name(Cell(0, 1)), "1500");
  EXPECT_EQ(Name(Cell(0, 2)), "red");
  EXPECT_EQ(cells->cellAt(3, 0), nullptr);
}

TEST_F(AccessibilityTest, AHugeValueIsToldOnlyByItsStartInACellAndInAList) {
  // Listen can't be used here, because it opens the window at once and the huge values must be in
  // the database before that.
  SetListening(true);
  const std::string huge = "Q" + std::string(100000, '7');
  path = SalesDatabase(dir, 4);
  {
    // The block closes this connection before the window opens the same file.
    Sqlite db(path);
    db.Exec("UPDATE Sale110 SET product_no = ? WHERE sale_no = 'S-2'", {huge});
    testsupport::AddProduct(db, huge, "green", "1");
  }
  form = std::make_unique<SalesWindow>(path);
  form->Show();
  Settle();
  // The text is plain ASCII, so cutting bytes here equals cutting characters.
  const std::string told = huge.substr(0, ui::kLongestToldText);
  EXPECT_EQ(Name(Cell(1, 0)), told);
  Press(Qt::Key_Down);
  EXPECT_EQ(HeardOf(QAccessible::Focus).back(), Cell(told));
  Press(Qt::Key_Up);
  Press(Qt::Key_F2);
  Press(Qt::Key_Down, Qt::AltModifier);
  // End goes to the last entry, which is the product added above; its number starts with Q and so
  // sorts after the P- ones.
  Press(Qt::Key_End);
  EXPECT_EQ(HeardOf(QAccessible::Focus).back(), Item(told));
  Press(Qt::Key_Escape);
}

// When the grid scrolled, the current cell stayed the same object under a new name,
// which a screen reader takes as old news and does not read.
// Regression: after a scroll the current cell kept its object under a new name, and was not read.
TEST_F(AccessibilityTest, EveryMoveFocusesTheNewRecordsCellAlsoWhenTheGridScrolls) {
  Listen(60);
  Grid().Widget()->setFocus();
  Settle();
  QAccessibleTableInterface* cells = Table()->tableInterface();
  const int visible = Grid().VisibleRowCount();
  struct Move {
    int key;
    int steps;
    int delta;
  };
  const Move moves[] = {{Qt::Key_Down, visible + 3, 1}, {Qt::Key_Up, visible + 3, -1}};
  QAccessibleInterface* last = Table()->focusChild();
  int record = 0;
  for (const Move& move : moves) {
    for (int step = 0; step < move.steps; ++step) {
      events.clear();
      Press(move.key);
      record += move.delta;
      const std::string text = Grid().CellText(Grid().Row(), 0);
      QAccessibleInterface* focused = Table()->focusChild();
      EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Cell(text)})
          << "record " << record;
      EXPECT_NE(focused, last) << "record " << record;
      EXPECT_EQ(focused->tableCellInterface()->rowIndex(), record);
      EXPECT_EQ(cells->cellAt(record, 0), focused);
      const auto rowHeaders = focused->tableCellInterface()->rowHeaderCells();
      ASSERT_EQ(rowHeaders.size(), 1);
      EXPECT_EQ(Name(rowHeaders[0]), std::to_string(record + 1));
      // Qt's view tells the selection moving (the old cell, the new one) before the focus.
      EXPECT_EQ(HeardOf(QAccessible::StateChanged).size(), 2u) << "record " << record;
      last = focused;
    }
  }
  EXPECT_EQ(cells->rowCount(), visible + 4);  // records 0 to visible + 3 were read
  // Only the records on screen have objects: the table's children are the screen's.
  EXPECT_EQ(Table()->childCount(), 3 + Grid().RowCount() * 4);
}

TEST_F(AccessibilityTest, TheCurrentCellIsSelectedAndFocusedAndEachMoveIsHeard) {
  Listen();
  QAccessibleTableInterface* cells = Table()->tableInterface();
  EXPECT_TRUE(Cell(0, 0)->state().focused);
  EXPECT_TRUE(Cell(0, 0)->state().selected);
  EXPECT_FALSE(Cell(1, 0)->state().selected);
  EXPECT_EQ(Table()->focusChild(), Cell(0, 0));

  Press(Qt::Key_Down);
  // The whole list is compared, so one move must give exactly one focus event, without a second
  // one for the table or the cell left behind.
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Cell("P-02")});
  EXPECT_TRUE(Cell(1, 0)->state().focused);
  EXPECT_FALSE(Cell(0, 0)->state().focused);
  EXPECT_EQ(cells->selectedCells(), QList<QAccessibleInterface*>{Cell(1, 0)});
  EXPECT_EQ(Table()->focusChild(), Cell(1, 0));

  events.clear();
  // From row 1, column 0, the two Tabs reach "-5" and "blue" in the same row, and Up goes to "red"
  // in row 0.
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Up);
  EXPECT_EQ(HeardOf(QAccessible::Focus),
            (std::vector<std::string>{Cell("-5"), Cell("blue"), Cell("red")}));

  events.clear();
  // The click is sent to the viewport because CellRect counts from its corner.
  QTest::mouseClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid().CellRect(2, 0).center());
  Settle();
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Cell("P-03")});
}

TEST_F(AccessibilityTest, AScreenReaderMovingToACellMakesItCurrentAsAClickDoes) {
  Listen();
  Press(Qt::Key_F2);
  Type("9");
  ASSERT_TRUE(Editing());
  // Takes the focus out of the grid with an edit still open, so the action has to bring back the
  // focus as well as move the current cell.
  form->other->setFocus();
  Settle();
  QAccessibleActionInterface* actions = Cell(2, 1)->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::setFocusAction()});
  // Child 1 of the table is a column header, which offers no action, so a reader cannot make it
  // current.
  EXPECT_EQ(Table()->child(1)->actionInterface()->actionNames(), QStringList());
  events.clear();
  actions->doAction(QAccessibleActionInterface::setFocusAction());
  Settle();
  // F2 put the caret after "P-01", so typing 9 made "P-019". Moving from row 0 to row 2 is what
  // saves it.
  EXPECT_EQ(std::make_pair(Grid().Row(), Grid().Col()), std::make_pair(2, 1));
  EXPECT_TRUE(GridHasFocus());
  // Leaving the row saved the typed text, as a click does.
  EXPECT_EQ(File("select product_no from Sale110 where sale_no = 'S-1'"),
            std::vector<std::string>{"P-019"});
  EXPECT_EQ(HeardOf(QAccessible::Focus).back(), Cell(Grid().CellText(2, 1)));
}

TEST_F(AccessibilityTest, TheFocusComingBackToTheGridIsHeardOnItsCurrentCell) {
  Listen();
  Press(Qt::Key_Down);
  form->other->setFocus();
  Settle();
  // Focus and selection are separate: the current cell stays selected while another widget has the
  // focus.
  EXPECT_FALSE(Cell(1, 0)->state().focused);
  EXPECT_TRUE(Cell(1, 0)->state().selected);
  events.clear();
  Grid().Widget()->setFocus();
  Settle();
  const auto focus = HeardOf(QAccessible::Focus);
  ASSERT_FALSE(focus.empty());
  // Qt tells the grid took the focus, then the table tells which cell holds it.
  EXPECT_EQ(focus.back(), Cell("P-02"));
}

// Regression: a reader that stopped listening mid-change was never told the next change.
TEST_F(AccessibilityTest, AReaderThatLeftWhileAMoveWasBeingToldIsToldTheNextMoveWhenBack) {
  Listen();
  // Key is used instead of Press so that the move is still waiting to be told when the reader
  // leaves. Settle then runs with nobody listening, and that untold move must not block the next
  // one.
  Key(Qt::Key_Down);
  SetListening(false);
  Settle();
  SetListening(true);
  events.clear();
  Press(Qt::Key_Down);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Cell("P-03")});
}

TEST_F(AccessibilityTest, TheEditorIsAnEditableTextInTheCurrentCellHeardWhenItOpens) {
  Listen();
  Press(Qt::Key_Down);
  events.clear();
  Press(Qt::Key_F2);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Text("product_no")});
  // Regression: the editor's text and caret were told before its focus, and Orca then kept
  // quiet about the focus.
  const auto focusEvent = std::find_if(events.begin(), events.end(),
                                       [](const Heard& e) { return e.type == QAccessible::Focus; });
  const auto textEvent = std::find_if(events.begin(), events.end(), [](const Heard& e) {
    return e.type == QAccessible::TextCaretMoved || e.type == QAccessible::TextUpdated ||
           e.type == QAccessible::TextInserted || e.type == QAccessible::TextRemoved;
  });
  EXPECT_LT(focusEvent - events.begin(), textEvent - events.begin());
  QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(Grid().InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->role(), QAccessible::EditableText);
  EXPECT_TRUE(editor->state().editable);
  EXPECT_TRUE(editor->state().focused);
  EXPECT_EQ(editor->parent(), Cell(1, 0));
  EXPECT_EQ(Cell(1, 0)->childCount(), 1);
  EXPECT_EQ(Cell(1, 0)->child(0), editor);
  EXPECT_EQ(Cell(0, 0)->childCount(), 0);
  EXPECT_EQ(Table()->focusChild(), editor);
  QAccessibleTextInterface* text = editor->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 4);
  EXPECT_EQ(text->text(0, 4).toStdString(), "P-02");
  EXPECT_EQ(text->cursorPosition(), 4);
  EXPECT_EQ(text->selectionCount(), 0);
  int start = -1;
  int end = -1;
  EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end).toStdString(), "-");
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 2));

  // Enter closes the editor and Enter opens it again with the whole text selected.
  const QAccessible::Id first = QAccessible::uniqueId(editor);
  Press(Qt::Key_Return);
  EXPECT_EQ(HeardOf(QAccessible::Focus).back(), Cell("P-02"));
  EXPECT_EQ(Cell(1, 0)->childCount(), 0);
  events.clear();
  Press(Qt::Key_Return);
  // Each opening is a new object, told with the focus.
  editor = QAccessible::queryAccessibleInterface(Grid().InplaceEditor());
  EXPECT_NE(QAccessible::uniqueId(editor), first);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Text("product_no")});
  text = editor->textInterface();
  ASSERT_NE(text, nullptr);
  text->selection(0, &start, &end);
  EXPECT_EQ(text->selectionCount(), 1);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 4));
  EXPECT_EQ(HeardOf(QAccessible::TextCaretMoved).empty() &&
                HeardOf(QAccessible::TextSelectionChanged).empty(),
            false);

  // Regression: a screen reader keeps an object's parent once it has read it, so the editor
  // opened on the next row named the row it had been opened on first.
  Press(Qt::Key_Down);
  Press(Qt::Key_Right);
  Press(Qt::Key_F2);
  editor = QAccessible::queryAccessibleInterface(Grid().InplaceEditor());
  EXPECT_EQ(editor->parent(), Cell(2, 1));
  EXPECT_EQ(editor->parent()->tableCellInterface()->rowIndex(), 2);
  EXPECT_EQ(editor->parent()->tableCellInterface()->columnIndex(), 1);
}

TEST_F(AccessibilityTest, ANumberTypedOrWrittenThroughTheEditorIsLookedUpAndTheNewValuesHeard) {
  Listen();
  Press(Qt::Key_F2);
  QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(Grid().InplaceEditor());
  ASSERT_NE(editor, nullptr);
  // A screen reader's own editing goes through the editor's check like a paste.
  editor->editableTextInterface()->replaceText(0, 4, QStringLiteral("P-03"));
  Settle();
  EXPECT_EQ(Grid().EditorText(), "P-03");
  EXPECT_TRUE(Editing());
  // Changing the text does not look the number up yet. The row is marked as editing, but the
  // description still gives 1500 and red, the values of P-01.
  EXPECT_EQ(Table()->tableInterface()->rowDescription(0).toStdString(), "editing");
  EXPECT_EQ(editor->text(QAccessible::Description).toStdString(),
            "editing, suggest_price 1500, color red");
  events.clear();
  // Enter runs the lookup. P-03 has neither price nor color, so both cells become empty, and the
  // description says "blank" for them.
  Press(Qt::Key_Return);
  // The row's looked-up cells are heard with their new texts, and the focused cell tells them.
  EXPECT_EQ(HeardOf(QAccessible::NameChanged),
            (std::vector<std::string>{Cell("P-03"), Cell(""), Cell("")}));
  EXPECT_EQ(Cell(0, 0)->text(QAccessible::Description).toStdString(),
            "editing, suggest_price blank, color blank");

  events.clear();
  // Leaving the row saves it, which also clears its state from the description.
  Press(Qt::Key_Down);
  EXPECT_EQ(File("select product_no from Sale110 where sale_no = 'S-1'"),
            std::vector<std::string>{"P-03"});
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Cell("P-02")});
  EXPECT_EQ(Table()->tableInterface()->rowDescription(0).toStdString(), "");
}

TEST_F(AccessibilityTest, TheRowsStateIsInItsDescriptionAndAChangeOfItIsHeard) {
  Listen();
  Press(Qt::Key_Insert);
  ASSERT_TRUE(Inserting());
  EXPECT_EQ(Table()->tableInterface()->rowDescription(0).toStdString(), "inserting");
  EXPECT_EQ(Table()->focusChild()->text(QAccessible::Description).toStdString(),
            "inserting, suggest_price blank, color blank");
  events.clear();
  Press(Qt::Key_Escape);
  ASSERT_FALSE(Inserting());
  EXPECT_EQ(HeardOf(QAccessible::Focus).size(), 1u);
  EXPECT_EQ(Table()
                ->focusChild()
                ->text(QAccessible::Description)
                .toStdString()
                .rfind("new row cancelled, ", 0),
            0u);
  Press(Qt::Key_Down);
  events.clear();
  Type("P");
  Settle();
  ASSERT_TRUE(Editing());
  // The key opened the editor and began editing: the editor's name tells the new state, and a
  // notification says it.
  EXPECT_EQ(HeardOf(QAccessible::NameChanged),
            std::vector<std::string>{Text("product_no, editing")});
  const auto shown = HeardOf(QAccessible::ObjectShow);
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       std::to_string(static_cast<int>(QAccessible::Notification)) + " editing"),
            1);
  events.clear();
  Press(Qt::Key_Escape);
  Press(Qt::Key_Escape);
  Settle();
  ASSERT_FALSE(Editing());
  // Esc on an unchanged cell drops the row's changes: the cell, made anew, is told with it.
  EXPECT_EQ(HeardOf(QAccessible::Focus).back(), Cell(Grid().CellText(Grid().Row(), 0)));
  EXPECT_EQ(Table()
                ->focusChild()
                ->text(QAccessible::Description)
                .toStdString()
                .rfind("changes cancelled", 0),
            0u);
}

TEST_F(AccessibilityTest, ThePickListIsAListWhoseHighlightedEntryIsHeardAsItMoves) {
  Listen();
  Press(Qt::Key_F2);
  events.clear();
  Press(Qt::Key_Down, Qt::AltModifier);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 3);
  // An entry joins number, color and price with commas. A missing value leaves its place empty, so
  // P-03 reads "P-03,,".
  EXPECT_EQ(Name(list->child(1)), "P-02,blue,-5");
  EXPECT_EQ(list->child(1)->role(), QAccessible::ListItem);
  EXPECT_EQ(list->indexOfChild(list->child(1)), 1);
  EXPECT_EQ(list->child(1)->parent(), list);
  // The list hangs below the editor it drops down from.
  QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(Grid().InplaceEditor());
  EXPECT_EQ(list->parent(), editor);
  // The open list is the editor's last child, and parent, child and index must agree, since a
  // reader may walk the tree either way.
  EXPECT_EQ(editor->child(editor->childCount() - 1), list);
  EXPECT_EQ(editor->indexOfChild(list), editor->childCount() - 1);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Item("P-01,red,1500")});
  EXPECT_TRUE(list->child(0)->state().selected);
  EXPECT_EQ(list->focusChild(), list->child(0));

  // Type-ahead: "p" finds the first entry, "p-03" the third; an unmoved highlight is not told
  // again.
  events.clear();
  // Six keys give four events: Down moves to P-02, "p" goes back to P-01, "-" and "0" still match
  // P-01 and are silent, "3" reaches P-03, and Home returns to P-01.
  Press(Qt::Key_Down);
  Type("p-03");
  Settle();
  Press(Qt::Key_Home);
  EXPECT_EQ(HeardOf(QAccessible::Focus),
            (std::vector<std::string>{Item("P-02,blue,-5"), Item("P-01,red,1500"), Item("P-03,,"),
                                      Item("P-01,red,1500")}));
  EXPECT_TRUE(list->child(0)->state().focused);
  EXPECT_FALSE(list->child(2)->state().focused);

  // Esc closes the list: the user is back in the editor.
  events.clear();
  Press(Qt::Key_Escape);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Text("product_no")});
  // A closed list must leave the tree, or a reader could still walk into it.
  EXPECT_EQ(editor->childCount(), 0);
}

TEST_F(AccessibilityTest, PickingFromTheLookupListIsHeardInTheListThenInTheRow) {
  Listen();
  // Two Tabs reach the color column, whose list names its entries by color alone and opens on the
  // row's own color.
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Press(Qt::Key_F2);
  events.clear();
  Press(Qt::Key_Down, Qt::AltModifier);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Item("red")});
  events.clear();
  Press(Qt::Key_Down);
  EXPECT_EQ(HeardOf(QAccessible::Focus), std::vector<std::string>{Item("blue")});
  events.clear();
  Press(Qt::Key_Return);
  // The pick was made in the color column, yet it sets the whole row: blue belongs to P-02, so the
  // number and the price change with it.
  EXPECT_EQ(Value("product_no"), "P-02");
  // The list closes, the row's cells are heard with their new texts, and the focus is back on
  // the cell, which tells the row.
  const auto names = HeardOf(QAccessible::NameChanged);
  EXPECT_EQ(names, (std::vector<std::string>{Cell("P-02"), Cell("-5"), Cell("blue")}));
  EXPECT_EQ(HeardOf(QAccessible::Focus).back(), Cell("blue"));
  // The Enter that closed the list closed the editor too: the editor is not announced.
  for (const std::string& focus : HeardOf(QAccessible::Focus)) EXPECT_NE(focus, Text("color"));
  // The focused cell is now color, so that column is left out and product_no is named instead. The
  // row still says "editing" because picking does not save it.
  EXPECT_EQ(Cell(0, 2)->text(QAccessible::Description).toStdString(),
            "editing, product_no P-02, suggest_price -5");
}

}  // namespace
}  // namespace uitest
