// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The cell editor's drop-down lists: which cells offer which list, opening, closing and
// applying by keys and by the mouse, the pick list and the lookup list with their keys and
// type-ahead searches. Mouse events go through the windows, as a window system delivers them,
// so that the open list holds the mouse as it does for the person at the machine.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <QAccessible>
#include <QMetaObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "GridFixture.h"
#include "data/BackgroundRead.h"
#include "platform/MainThread.h"
#include "ui/CellLists_p.h"
#include "ui/LookupListPopup_p.h"
#include "ui/PickListPopup_p.h"
#include "ui/TypeAhead_p.h"

namespace uitest {
namespace {

using ListKind = ui::CellLists::ListKind;

// --- The search text ---

struct TypedCharacter {
  // A reading of the clock, not a pause since the previous character: the test copies it to `now`
  // before it offers the character.
  std::int64_t at;   // milliseconds
  // One whole character in UTF-8, which may take several bytes, as "\xC3\xA9" does.
  const char* text;  // "\b" for Backspace
};

struct TypeAheadCase {
  const char* name;
  std::vector<TypedCharacter> typed;
  const char* expected;
};
// A case shows by its name in test output.
void PrintTo(const TypeAheadCase& c, std::ostream* os) {
  *os << c.name;
}

class TypeAheadTest : public ::testing::TestWithParam<TypeAheadCase> {};

// `Candidate` proposes the search text with the new character added, and `Keep` stores it. The two
// steps are separate so that a list can look for the proposal before accepting it; this test
// accepts each proposal.
TEST_P(TypeAheadTest, KeepsTheSearchText) {
  std::int64_t now = 0;
  // The search reads the time through this lambda, so time passes for it just when the loop
  // assigns `now`. No real waiting is involved.
  ui::TypeAhead search([&] { return now; });
  for (const TypedCharacter& typed : GetParam().typed) {
    now = typed.at;
    if (std::string_view(typed.text) == "\b") {
      search.Clear();
      continue;
    }
    // An empty result means that there is nothing to store, and the text stays as it was.
    if (std::optional<std::string> candidate = search.Candidate(typed.text))
      search.Keep(std::move(*candidate));
  }
  EXPECT_EQ(search.Text(), GetParam().expected);
}

// The characters are 10 ms apart, so 40 of them end at 390 ms. No gap comes near the restart
// pause, which leaves the length limit as the one thing that can shorten the result.
std::vector<TypedCharacter> ManyAs(int count) {
  std::vector<TypedCharacter> typed;
  for (int i = 0; i < count; ++i) typed.push_back({i * 10, "a"});
  return typed;
}

// These cases fix the pause at more than 2000 ms, counted from the previous character and not from
// the first. In "Grows" the "u" at 2100 comes exactly 2000 ms after the "l" at 100 and still
// extends the text, although the search began at 0. In "RestartsAfterAPause" a gap of 2001 ms
// drops the "b".
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeAheadTest,
    ::testing::Values(
        TypeAheadCase{"Grows", {{0, "b"}, {100, "l"}, {2100, "u"}}, "blu"},
        TypeAheadCase{"RestartsAfterAPause", {{0, "b"}, {2001, "r"}}, "r"},
        TypeAheadCase{"BackspaceEmptiesIt", {{0, "b"}, {10, "\b"}, {20, "r"}}, "r"},
        TypeAheadCase{"KeepsWholeCharacters", {{0, "\xC3\xA9"}, {10, "t"}}, "\xC3\xA9t"},
        TypeAheadCase{"StopsAt32Characters", ManyAs(40), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The lists on the grid ---

struct Product {
  std::string number, color, price;  // "<null>" stores null
};

// P-01 red 1500, P-02 blue -5, P-03 without colour and price, P-04 with a comma in its colour,
// P-05 Black 700.
const std::vector<Product> kProducts = {{"P-01", "red", "1500"},
                                        {"P-02", "blue", "-5"},
                                        {"P-03", "<null>", "<null>"},
                                        {"P-04", "dark, red", "10"},
                                        {"P-05", "Black", "700"}};

// S-1 sells P-01, S-2 P-02, S-3 a product that does not exist, S-4 P-02's number but for
// letter case.
const std::vector<std::string> kSales = {"P-01", "P-02", "X-99", "p-02"};

// A test normally calls `OpenWith`, then `Edit` to open a cell's editor, then sends keys or mouse
// actions, and looks at the result at three levels: the open list, the row shown in the grid, and
// the database file through `Saved`. A chosen value reaches the file when its row is written, so
// the levels differ in between, and many tests check exactly that.
class DropDownTest : public GridTest {
 protected:
  // Builds the database with these products and sales (S-1, S-2, ...), opens the main window
  // (whose FormCreate fills the product-number column's pick list), installs the lists with a
  // test clock and shows the window.
  void OpenWith(const std::vector<Product>& products = kProducts,
                const std::vector<std::string>& sales = kSales,
                const std::vector<std::string>& extraColumns = {},
                const std::function<void(Sqlite&)>& moreProducts = {}) {
    path = dir.File("db2.mdb");
    {
      // The inner scope closes this connection before the window opens the same file.
      Sqlite db(path);
      testsupport::CreateSalesTables(db);
      for (const Product& product : products)
        testsupport::AddProduct(db, product.number, product.color, product.price);
      // Runs after the fixed products, so these rows come later in the table, and runs before the
      // window exists, so its read of the products finds them.
      if (moreProducts) moreProducts(db);
      for (std::size_t i = 0; i < sales.size(); ++i)
        testsupport::AddSale(db, "S-" + std::to_string(i + 1), sales[i], "1");
    }
    form = std::make_unique<SalesWindow>(path, extraColumns);
    auto lists = std::make_unique<ui::CellLists>(Grid());
    // The lists share the fixture's `now`, so a test decides how much time lies between two typed
    // characters.
    lists->SetClock([this] { return now; });
    // The plain pointer is taken before ownership moves to the grid on the next line; afterwards
    // `lists` is empty.
    lists_ = lists.get();
    Grid().SetDropDown(std::move(lists));
    ShowWindow();
  }

  // Shows the main window at its designed size, where the mouse can reach the grid's cells.
  void ShowWindow() {
    Form1->Show(Qt::WindowNoState);
    form->Show();
  }

  // Opens the editor on the current row's cell in column `col`.
  void Edit(int col) {
    while (Grid().Col() < col) Key(Qt::Key_Right);
    // The loop before this moves to the right only. A `col` left of the current column leaves the
    // cursor where it is, and the editor opens there.
    Key(Qt::Key_F2);
    // A failed `ASSERT` returns from this helper but not from the calling test, which goes on with
    // its next line.
    ASSERT_TRUE(Grid().EditorMode());
  }

  // A key as the window system delivers it: to the open list, which holds the keyboard, or
  // else to the focused widget; then the events it caused run, as in the program's loop.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    // Opening, closing and applying may finish in posted events, so these run before the caller
    // looks at the result.
    QCoreApplication::processEvents();
  }
  void Typed(const std::string& text) {
    // The target is looked up again for each character, because a key can open or close a list.
    // `QTest::keyClick` takes a single `char`, so this helper suits ASCII text; the test with
    // other alphabets sends its own key events.
    for (char c : text) {
      QWidget* target = QApplication::activePopupWidget();
      if (!target) target = QApplication::focusWidget();
      ASSERT_NE(target, nullptr);
      QTest::keyClick(target, c);
      QCoreApplication::processEvents();
    }
  }

  // A mouse action at a point of the screen, delivered to the window under it (the open list
  // or the main window), as a window system does.
  void Mouse(QTest::MouseAction action, QPoint global) {
    QWidget* popup = QApplication::activePopupWidget();
    // A popup is a top-level window, so its geometry is in screen coordinates and can be compared
    // with `global` directly. A point outside the list goes to the main window's handle, and Qt
    // then passes the event to the popup, which holds the mouse. That is how a press outside gets
    // to close the list.
    QWidget* window = popup && popup->geometry().contains(global) ? popup : form->Window();
    QTest::mouseEvent(action, window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      window->windowHandle()->mapFromGlobal(global));
  }
  void MouseMove(QPoint global) {
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* window = popup && popup->geometry().contains(global) ? popup : form->Window();
    QTest::mouseMove(window->windowHandle(), window->windowHandle()->mapFromGlobal(global));
  }

  // Dereferences the grid's editor without a check, so call it once an editor has been opened.
  QLineEdit& Editor() const { return *Grid().InplaceEditor(); }
  QPoint ButtonPoint() const {
    // Four pixels in from the right edge is inside the drop-down button, which takes up the right
    // end of the editor.
    return Editor().mapToGlobal(QPoint(Editor().width() - 4, Editor().height() / 2));
  }
  // The middle of row `row` of the open list.
  QPoint RowPoint(const ui::DropDownPopup& list, int row) const {
    // `row` counts from the topmost visible row, not from the first entry. With rows 20 pixels
    // high, row 2 starts `kFrame` + 40 below the list's top edge and its middle is 10 further
    // down.
    const int top = ui::DropDownPopup::kFrame + row * list.RowHeight();
    return list.mapToGlobal(QPoint(ui::DropDownPopup::kFrame + 6, top + list.RowHeight() / 2));
  }

  // Null while no pick list is open, which the tests use to see that a list has closed. The same
  // goes for `Lookup`.
  ui::PickListPopup* Pick() const { return lists_->OpenPickList(); }
  ui::LookupListPopup* Lookup() const { return lists_->OpenLookupList(); }
  // The rows the open lookup list shows.
  std::vector<std::string> LookupRows() const {
    // Goes by the row slots and not by the records, so five products in a list of seven rows give
    // seven strings, the last two empty. A product without a colour gives an empty string as well.
    // The list must be open.
    std::vector<std::string> rows;
    for (int row = 0; row < Lookup()->RowSlots(); ++row)
      rows.push_back(Lookup()->RowText(row).toStdString());
    return rows;
  }
  // The key of the highlighted product even when it is scrolled out of view, or when no product
  // has that key and the list therefore highlights no row.
  std::string HighlightedKey() const { return data::TField::TextOf(Lookup()->HighlightedKey()); }
  std::string CurrentProduct() const {
    // Reads the products' own current record, which shows where a list has left that data set.
    return form->ADOQuery1->FieldByName("product_no")->AsString();
  }
  std::string ShownRow() const {
    // The three columns as the grid draws them: number, price and colour. After a change of
    // product this shows whether the two looked-up columns followed the key.
    return Grid().CellText(Grid().Row(), 0) + " | " + Grid().CellText(Grid().Row(), 1) + " | " +
           Grid().CellText(Grid().Row(), 2);
  }
  std::string Saved(const std::string& sale) const {
    // Asks the database file and not the grid's data set, so a change that has not been written
    // yet does not show. "<no row>" keeps a missing sale apart from one with an empty product
    // number.
    const std::vector<std::string> values =
        File("SELECT product_no FROM Sale110 WHERE sale_no = '" + sale + "'");
    return values.empty() ? "<no row>" : values.front();
  }

  // Milliseconds, as the lists' clock reads them. Moving this by more than 2000 makes the next
  // typed letter start a new search.
  std::int64_t now = 0;
  // Not owned: the grid holds the object once `OpenWith` has handed it over. It stays null in a
  // test that opens the window without `OpenWith`.
  ui::CellLists* lists_ = nullptr;
};

// --- Which list a cell offers ---

struct KindCase {
  const char* name;
  // Makes one change to the opened window; the kinds are read right after it.
  std::function<void(DropDownTest&, SalesWindow&)> change;
  std::vector<ListKind> expected;  // for product_no, suggest_price, color
};
// A case shows by its name in test output.
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class ListKindTest : public DropDownTest, public ::testing::WithParamInterface<KindCase> {};

// `KindOf` is asked directly, with no editor open, so the rule is tested apart from the button and
// the keys that depend on it.
TEST_P(ListKindTest, FollowsTheColumnItsFieldAndTheGrid) {
  OpenWith();
  GetParam().change(*this, *form);
  std::vector<ListKind> kinds;
  for (int col = 0; col < 3; ++col)
    kinds.push_back(ui::CellLists::KindOf(Grid(), *Grid().Columns()[col]));
  EXPECT_EQ(kinds, GetParam().expected);
}

constexpr ListKind kPick = ListKind::PickList;
constexpr ListKind kLookup = ListKind::LookupList;
constexpr ListKind kNone = ListKind::None;

// A lookup list ends up writing the sale's product number. Hence a read-only "product_no" field
// takes the list from both lookup columns, while a read-only "color" field takes it from the
// colour column alone. A read-only grid removes the lookup lists but leaves the pick list on
// offer. In "ButtonStyleNotAuto" the price column keeps its list because its style is not touched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListKindTest,
    ::testing::Values(
        KindCase{"AsDesigned", [](DropDownTest&, SalesWindow&) {}, {kPick, kLookup, kLookup}},
        KindCase{"EmptyPickList",
                 [](DropDownTest&, SalesWindow& w) { w.DBGrid1->Columns()[0]->PickList().Clear(); },
                 {kNone, kLookup, kLookup}},
        KindCase{"ButtonStyleNotAuto",
                 [](DropDownTest&, SalesWindow& w) {
                   w.DBGrid1->Columns()[0]->SetButtonStyle(ui::TColumnButtonStyle::cbsNone);
                   w.DBGrid1->Columns()[2]->SetButtonStyle(ui::TColumnButtonStyle::cbsNone);
                 },
                 {kNone, kLookup, kNone}},
        KindCase{"ReadOnlyColumns",
                 [](DropDownTest&, SalesWindow& w) {
                   for (int col = 0; col < 3; ++col) w.DBGrid1->Columns()[col]->SetReadOnly(true);
                 },
                 {kNone, kNone, kNone}},
        KindCase{"ReadOnlyLookupField",
                 [](DropDownTest&, SalesWindow& w) {
                   w.ADOQuery2->FindField("color")->SetReadOnly(true);
                 },
                 {kPick, kLookup, kNone}},
        KindCase{"ReadOnlyKeyField",
                 [](DropDownTest&, SalesWindow& w) {
                   w.ADOQuery2->FindField("product_no")->SetReadOnly(true);
                 },
                 {kPick, kNone, kNone}},
        KindCase{"ReadOnlyGrid",
                 [](DropDownTest&, SalesWindow& w) { w.DBGrid1->SetReadOnly(true); },
                 {kPick, kNone, kNone}},
        KindCase{"NoLookupDataSet",
                 [](DropDownTest&, SalesWindow& w) {
                   w.ADOQuery2->FindField("suggest_price")->LookupDataSet = nullptr;
                 },
                 {kPick, kNone, kLookup}},
        KindCase{"ClosedSales",
                 [](DropDownTest&, SalesWindow& w) { w.ADOQuery2->Close(); },
                 {kNone, kNone, kNone}}),
    [](const auto& info) { return std::string(info.param.name); });

// Does not use `OpenWith`, which would install its own lists, so the ones found here are those the
// grid came with. `lists_` is null as a result, and the open list has to be found through
// `QApplication` and a cast instead of `Pick` or `Lookup`.
TEST_F(DropDownTest, TheGridOffersTheListsByDefault) {
  path = SalesDatabase(dir, 2);
  form = std::make_unique<SalesWindow>(path);
  ShowWindow();
  Key(Qt::Key_F2);
  EXPECT_TRUE(Grid().EditorHasButton());
  Press(Qt::Key_Down, Qt::AltModifier);
  auto* list = dynamic_cast<ui::PickListPopup*>(QApplication::activePopupWidget());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 3);
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The first Esc closed the list; this one closes the editor, so that Right moves the grid's
  // cursor and not the caret in the text.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Right);
  Key(Qt::Key_F2);
  EXPECT_TRUE(Grid().EditorHasButton());
  Press(Qt::Key_Down, Qt::AltModifier);
  EXPECT_NE(dynamic_cast<ui::LookupListPopup*>(QApplication::activePopupWidget()), nullptr);
  Press(Qt::Key_Escape);
}

TEST_F(DropDownTest, AltDownWithTheEditorClosedIsTheGridsDown) {
  OpenWith();
  // No editor is open, so Alt+Down acts like a plain Down: the cursor goes from S-1 to S-2 and no
  // list appears.
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(CurrentSale(), "S-2");
}

// --- The pick list ---

TEST_F(DropDownTest, PickListOpensBelowTheEditorWithTheEditorsLook) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ui::PickListPopup* list = Pick();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), list);
  // The list is a window of its own and its geometry is in screen coordinates, so the editor's
  // lower left corner is mapped to the screen before the two are compared.
  EXPECT_EQ(list->geometry().topLeft(), Editor().mapToGlobal(QPoint(0, Editor().height())));
  EXPECT_GE(list->width(), Editor().width());
  EXPECT_EQ(list->font(), Editor().font());
  EXPECT_EQ(list->palette().color(QPalette::Base), Editor().palette().color(QPalette::Base));
  EXPECT_EQ(list->Count(), 5);
  EXPECT_EQ(list->RowText(3).toStdString(), "P-04,dark, red,10") << "a comma in a colour stays";
  EXPECT_EQ(list->Highlighted(), 0) << "the entry of the cell's product, P-01";
  EXPECT_TRUE(Grid().EditorMode());
}

// Entries still to come from the product read: the editor opens on the cell without waiting
// for them and offers the list, which holds them once it opens; entries that never came (their
// read failed) leave no list to open.
TEST_F(DropDownTest, PickListEntriesStillToComeAreOfferedWithoutWaitingForThem) {
  OpenWith();
  for (const bool come : {true, false}) {
    SCOPED_TRACE(come ? "entries come" : "no entries come");
    // On the second pass the editor is still open from the first. It has to close before the
    // entries are replaced, so that opening it is tested again.
    if (Grid().EditorMode()) Press(Qt::Key_Escape);
    platform::TStrings& pickList = Grid().Columns()[0]->PickList();
    pickList.Clear();
    bool filled = false;
    // The callback is stored and not run here. `filled` records when it runs: it must still be
    // false after the editor has opened and be true once the list is asked for.
    pickList.FillLater([&filled, come](platform::TStrings& list) {
      filled = true;
      if (come) list.Add("P-09,later,1", "P-09");
    });
    Edit(0);
    EXPECT_FALSE(filled) << "the editor opened without waiting for the entries";
    // Pending entries count as a pick list. Whether there will be any cannot be known without
    // waiting for them, so the button may be offered for a list that turns out to be empty.
    EXPECT_EQ(ui::CellLists::KindOf(Grid(), *Grid().Columns()[0]), kPick);
    Press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(filled);
    if (come) {
      ASSERT_NE(Pick(), nullptr);
      EXPECT_EQ(Pick()->Count(), 1);
      EXPECT_EQ(Pick()->RowText(0).toStdString(), "P-09,later,1");
      Press(Qt::Key_Escape);
    } else {
      EXPECT_EQ(Pick(), nullptr);
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // Holds for both passes: with no entries, Alt+Down opens nothing and the editor stays open.
    EXPECT_TRUE(Grid().EditorMode());
  }
}

// The background read of the products, held once a page of rows was read until the test lets
// it go on: the worker hands its news to the main thread as a posted event, as in the program.
class HeldProductRead {
 public:
  // Keeps the previous poster so that the destructor can put it back. The replacement queues the
  // worker's news on the application object, so it runs when the main thread handles events and
  // not at the moment it is sent.
  HeldProductRead()
      : previous_(platform::SetMainThreadPoster([](std::function<void()> work) {
          QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        })) {
    // The hook gets its own reference to the gate, so a worker still waiting in it has a valid
    // lock and signal even if this object is gone.
    data::SetBackgroundPageHook([gate = gate_](std::size_t rows) {
      std::unique_lock<std::mutex> hold(gate->lock);
      gate->rows = rows;
      ++gate->reached;
      gate->signal.notify_all();
      // The worker sleeps until it has been allowed as many pages as it has reached. At first
      // `allowed` is 0, so page 1 (`reached` = 1) is held. `GoOn(1)` lets it pass, and page 2 is
      // held again because 2 is greater than 1. The wait gives up the lock, which lets the test
      // read the numbers.
      gate->signal.wait(hold, [&] { return gate->allowed >= gate->reached; });
    });
  }
  ~HeldProductRead() {
    // The worker is released before the hook is cleared, since clearing the hook does not wake a
    // thread already waiting in it. The amount is far beyond any number of pages here and still
    // fits in an `int` on top of what the test has allowed. The test holds this object as a local,
    // so this happens before the fixture's window is destroyed.
    GoOn(1 << 30);
    data::SetBackgroundPageHook({});
    platform::SetMainThreadPoster(std::move(previous_));
  }
  HeldProductRead(const HeldProductRead&) = delete;
  HeldProductRead& operator=(const HeldProductRead&) = delete;

  // Waits until the worker is held after its `pages`th page; returns the rows read.
  std::size_t HeldAfter(int pages) {
    // Blocks the main thread without running its events. News that the worker posted meanwhile
    // stays queued until the test processes events, so the caller decides when the window hears of
    // a page.
    std::unique_lock<std::mutex> hold(gate_->lock);
    gate_->signal.wait(hold, [&] { return gate_->reached >= pages; });
    return gate_->rows;
  }
  // Lets the worker read `pages` more pages.
  void GoOn(int pages) {
    // Permissions add up: calling this before the worker has reached the next page is not lost,
    // and the worker then passes that page without stopping.
    const std::lock_guard<std::mutex> hold(gate_->lock);
    gate_->allowed += pages;
    gate_->signal.notify_all();
  }

 private:
  // Shared by the test and the worker thread; `lock` guards the three numbers. `reached` and
  // `allowed` just grow, which is why comparing them is enough to decide whether the worker waits.
  // `rows` is the count given with the latest page.
  struct Gate {
    std::mutex lock;
    std::condition_variable signal;
    int reached = 0;
    int allowed = 0;
    std::size_t rows = 0;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  platform::MainThreadPoster previous_;
};

// "Q-00001".. "Q-<count>", colour "q", price n, after the products already there.
void AddManyProducts(Sqlite& db, int count) {
  // The recursive query counts up from 1, and the counter becomes both the number and the price,
  // so "Q-04999" costs 4999. Padding to five digits keeps the numbers equally long and their text
  // order the same as their numeric order. `count` must be at least 1, because the first row comes
  // from the query's start and not from its condition.
  db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(count) +
          ") INSERT INTO product100 (product_no, product_color, suggest_price) "
          "SELECT printf('Q-%05d', i), 'q', i FROM n");
}

// Runs the events the program's loop would until `done` holds.
void RunEventsUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

TEST_F(DropDownTest, PickListOpenedWhileTheProductsAreReadGrowsThenSaysItIsComplete) {
  constexpr int kMore = 5000;  // past two pages of the read
  const int all = static_cast<int>(kProducts.size()) + kMore;
  // Must exist before `OpenWith`, because the read starts with the window and its first page would
  // otherwise pass without being held.
  HeldProductRead read;
  OpenWith(kProducts, kSales, {}, [](Sqlite& db) { AddManyProducts(db, kMore); });
  // The read may have begun before the window asked for the entries: they are made from the
  // next page on, with the rows read before.
  read.HeldAfter(1);
  read.GoOn(1);
  const auto held = static_cast<int>(read.HeldAfter(2));
  ASSERT_GT(held, 0);
  ASSERT_LT(held, all);
  // Delivers the news of the pages read so far, which has been waiting as posted events. Without
  // this the list would have no entries to open with.
  QCoreApplication::processEvents();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ui::PickListPopup* list = Pick();
  ASSERT_NE(list, nullptr) << "the list opens without waiting for the rest of the read";
  const auto filling = [](int count) {
    return QStringLiteral("Still filling: %1 entries so far").arg(count);
  };
  EXPECT_EQ(list->Count(), held);
  EXPECT_EQ(list->Status(), filling(held));
  EXPECT_EQ(list->accessibleDescription(), filling(held));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Description),
            filling(held));
  // One row more than the entries need, for the status line, plus 4 pixels for the frame. When the
  // read is complete that extra row goes away, as the height check further down shows.
  EXPECT_EQ(list->height(), (list->RowSlots() + 1) * list->RowHeight() + 4)
      << "the list's last line says that it is still filling";
  EXPECT_EQ(list->Highlighted(), 0) << "the cell's product is highlighted";
  // The keys work on what is there.
  Press(Qt::Key_End);
  // The last entry read so far, not the last product in the table.
  EXPECT_EQ(list->Highlighted(), held - 1);
  Press(Qt::Key_Home);
  // A product not read yet, typed ahead: the highlight stays on the last entry the text's
  // beginning found until the product comes.
  Typed("q-04999");
  EXPECT_LT(list->Highlighted(), held);

  // One more page: the open list grows, still filling.
  read.GoOn(1);
  const auto more = static_cast<int>(read.HeldAfter(3));
  ASSERT_GT(more, held);
  RunEventsUntil([&] { return list->Count() == more; });
  EXPECT_EQ(list->Status(), filling(more));
  EXPECT_EQ(list->accessibleDescription(), filling(more));

  // The rest: the list holds every product, in table order, and no longer says it fills.
  read.GoOn(1 << 20);
  // The status text becomes empty when the last page has been taken over, so it serves as the
  // signal that the list is complete.
  RunEventsUntil([&] { return list->Status().isEmpty(); });
  EXPECT_EQ(list->Count(), all);
  EXPECT_EQ(list->accessibleDescription(), QString());
  EXPECT_EQ(list->height(), list->RowSlots() * list->RowHeight() + 4);
  // With 5 + 5000 entries the indexes run from 0 to 5004. "Q-05000" is the last one at 5004, so
  // "Q-04999" is at 5003, which is `all` - 2. The search text typed earlier is applied again as
  // entries arrive, without another key.
  EXPECT_EQ(list->Highlighted(), all - 2) << "the product typed ahead was found once it came";
  // `RowText` takes a visible row, while `Highlighted` is an index into the whole list, so the
  // index of the top row is subtracted.
  EXPECT_EQ(list->RowText(list->Highlighted() - list->TopRow()).toStdString(), "Q-04999,q,4999");
  Press(Qt::Key_Return);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_EQ(ShownRow(), "Q-04999 | 4999 | q") << "the entry gives the product's number";
  Key(Qt::Key_Down);
  EXPECT_EQ(Saved("S-1"), "Q-04999");
}

struct HeightCase {
  const char* name;
  int entries;
  int rows;
  bool scrolls;
};
// A case shows by its name in test output.
void PrintTo(const HeightCase& c, std::ostream* os) {
  *os << c.name;
}

class PickListHeightTest : public DropDownTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(PickListHeightTest, ShowsUpToSevenRows) {
  OpenWith();
  // Replaces the entries the window made from the products, so the number of entries is exactly
  // the case's.
  platform::TStrings& pickList = Grid().Columns()[0]->PickList();
  pickList.Clear();
  for (int i = 0; i < GetParam().entries; ++i) pickList.Add("E-" + std::to_string(i));
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ui::PickListPopup* list = Pick();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->RowSlots(), GetParam().rows);
  EXPECT_EQ(list->height(), GetParam().rows * list->RowHeight() + 4);
  EXPECT_EQ(list->ScrollBar()->isVisible(), GetParam().scrolls);
  Press(Qt::Key_End);
  EXPECT_EQ(list->Highlighted(), GetParam().entries - 1);
  // With ten entries and seven rows, End highlights entry 9, the top row shows entry 3, and the
  // last visible row (6) shows "E-9". With seven entries or fewer the top row stays at 0.
  EXPECT_EQ(list->TopRow(), GetParam().entries - GetParam().rows);
  EXPECT_EQ(list->RowText(GetParam().rows - 1).toStdString(),
            "E-" + std::to_string(GetParam().entries - 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, PickListHeightTest,
                         ::testing::Values(HeightCase{"One", 1, 1, false},
                                           HeightCase{"Three", 3, 3, false},
                                           HeightCase{"Seven", 7, 7, false},
                                           HeightCase{"Ten", 10, 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropDownTest, PickListIsAsWideAsItsWidestEntry) {
  OpenWith();
  // Sixty wide letters are wider than the editor, so a list that merely took over the editor's
  // width would fail the first check below.
  const std::string wide(60, 'W');
  Grid().Columns()[0]->PickList().Add(wide);
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  EXPECT_GT(Pick()->width(), Editor().width());
  EXPECT_GE(Pick()->width(),
            QFontMetrics(Editor().font()).horizontalAdvance(QString::fromStdString(wide)) +
                2 * ui::DropDownPopup::kFrame);
}

TEST_F(DropDownTest, PickListHighlightsTheEntryOfTheCellsProductNumberInAnyCase) {
  OpenWith();
  // S-1 .. S-4: P-01, P-02, X-99 (no product), p-02.
  for (int highlighted : {0, 1, -1, 1}) {
    Edit(0);
    Press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(Pick(), nullptr);
    EXPECT_EQ(Pick()->Highlighted(), highlighted) << "on " << CurrentSale();
    if (highlighted >= 0) {
      EXPECT_TRUE(Pick()->IsRowHighlighted(highlighted));
    }
    // The first Esc closes the list and the second the editor; then Down moves to the next sale.
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    Key(Qt::Key_Down);
  }
}

TEST_F(DropDownTest, PickListKeysMoveTheHighlight) {
  OpenWith();
  Grid().Columns()[0]->PickList().Clear();
  for (int i = 0; i < 20; ++i) Grid().Columns()[0]->PickList().Add("E-" + std::to_string(i));
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  struct Step {
    int key;
    int highlighted;
  };
  // The cell's P-01 is not among these entries, so the list opens with nothing highlighted and the
  // first Down goes to entry 0. A page is six entries, one less than the seven visible rows: 0, 6,
  // 12 and back to 6. Moves stop at 0 and 19 without wrapping round. Left and Tab neither move the
  // highlight nor close the list.
  for (const Step& step :
       {Step{Qt::Key_Down, 0}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 0},
        Step{Qt::Key_PageDown, 6}, Step{Qt::Key_PageDown, 12}, Step{Qt::Key_PageUp, 6},
        Step{Qt::Key_End, 19}, Step{Qt::Key_Down, 19}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Left, 0},
        Step{Qt::Key_Tab, 0}}) {
    Press(step.key);
    ASSERT_NE(Pick(), nullptr) << "only Enter, Esc and Alt+arrows close the list";
    EXPECT_EQ(Pick()->Highlighted(), step.highlighted) << "after key " << step.key;
  }
  EXPECT_EQ(Grid().EditorText(), "P-01") << "keys in the list do not reach the editor";
}

TEST_F(DropDownTest, PickListEnterAppliesTheEntryAndClosesTheEditor) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  ASSERT_EQ(Pick()->Highlighted(), 0);
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_TRUE(Editing());
  EXPECT_TRUE(Sales().Modified());
  EXPECT_EQ(ShownRow(), "P-02 | -5 | blue") << "the entry gives the product's number";
  // The choice is in the edited row and not yet in the file. Leaving the row with Down writes it,
  // as the next check shows.
  EXPECT_EQ(Saved("S-1"), "P-01");
  Key(Qt::Key_Down);
  EXPECT_EQ(Saved("S-1"), "P-02");
}

TEST_F(DropDownTest, PickListAltUpAppliesAndKeepsTheEditorOpen) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_End);
  Press(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().EditorText(), "P-05");
  EXPECT_EQ(ShownRow(), "P-05 | 700 | Black");
  // If the editor still counted its text as changed, closing it would store the same value a
  // second time.
  EXPECT_FALSE(Grid().CellChanged()) << "the field holds the text already";
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  // The highlight follows the value just applied: P-05 is the fifth entry, index 4.
  EXPECT_EQ(Pick()->Highlighted(), 4);
}

// The entry's text is never parsed: a number or a colour may hold a comma, and the entry may be
// longer than the field.
struct ChoiceCase {
  const char* name;
  Product product;
  std::string shown;  // the row afterwards
};
// A case shows by its name in test output.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class PickListChoiceTest : public DropDownTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PickListChoiceTest, StoresTheChosenProductsNumber) {
  const Product& product = GetParam().product;
  // The case's product is the second of two, so End reaches it, and the sale starts with the other
  // one, so the choice is a real change.
  OpenWith({{"P-1", "red", "1"}, product}, {"P-1"});
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  // The entry's text is number, colour and price joined by commas. It is for reading; the number
  // stored is the one kept beside the entry.
  EXPECT_EQ(Pick()->RowText(1).toStdString(),
            product.number + "," + product.color + "," + product.price);
  Press(Qt::Key_End);
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_no"), product.number);
  EXPECT_EQ(ShownRow(), GetParam().shown);
  Key(Qt::Key_Up);
  EXPECT_EQ(Saved("S-1"), product.number);
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  EXPECT_EQ(Pick()->Highlighted(), 1);
}

// Cutting the number out of the text would go wrong here. "A,7,blue,3" split at its first comma
// gives "A", and "P-0000000001,green,12345" has 24 characters, more than the 15 the field takes,
// although the number itself has 12 and fits. The last case has a number of exactly 15 characters,
// the longest that is stored whole.
INSTANTIATE_TEST_SUITE_P(
    Products, PickListChoiceTest,
    ::testing::Values(ChoiceCase{"EntryLongerThanTheField",
                                 {"P-0000000001", "green", "12345"},
                                 "P-0000000001 | 12345 | green"},
                      ChoiceCase{
                          "CommaInTheColour", {"P-4", "dark, red", "10"}, "P-4 | 10 | dark, red"},
                      ChoiceCase{"CommaInTheNumber", {"A,7", "blue", "3"}, "A,7 | 3 | blue"},
                      ChoiceCase{"FifteenCharacterNumber",
                                 {"LONGNUMBER-0015", "red", "9"},
                                 "LONGNUMBER-0015 | 9 | red"}),
    [](const auto& info) { return std::string(info.param.name); });

// The editor's text area ends where the drop-down button begins, and an editor that opens with
// its text selected shows the text's start.
TEST_F(DropDownTest, AFifteenCharacterNumberShowsFromItsStartBesideTheButton) {
  OpenWith({{"LONGNUMBER-0015", "red", "9"}}, {"LONGNUMBER-0015", "LONGNUMBER-0015"});
  auto caret = [this] { return Editor().inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
  Key(Qt::Key_Down);
  Key(Qt::Key_Up);
  // Each pass opens the editor in another way, by key and by mouse. The Down at the end of the
  // loop moves on to the second sale, which has the same number, so both passes check the same
  // text.
  for (const char* how : {"Enter", "Click"}) {
    std::string(how) == "Enter" ? Key(Qt::Key_Return) : Click(Grid().Row(), 0);
    ASSERT_TRUE(Grid().EditorMode()) << how;
    ASSERT_TRUE(Grid().EditorHasButton());
    // The button is as wide as the style's scroll bar, measured from the editor's right edge.
    const int buttonLeft = Editor().width() - Editor().style()->pixelMetric(
                                                  QStyle::PM_ScrollBarExtent, nullptr, &Editor());
    EXPECT_EQ(Editor().selectedText().toStdString(), "LONGNUMBER-0015") << how;
    // All of the text is selected, yet the caret is at its start. A line edit scrolls to keep its
    // caret visible, so a caret at the end would push the beginning of a long number out of view.
    EXPECT_EQ(Editor().cursorPosition(), 0) << how;
    Editor().repaint();  // where the line edit scrolls its text to show the caret
    EXPECT_LE(caret().left(), 4) << how << ": the start is in view";
    Key(Qt::Key_End);
    Editor().repaint();
    EXPECT_LT(caret().center().x(), buttonLeft) << how << ": the caret is not under the button";
    Key(Qt::Key_Escape);
    Key(Qt::Key_Down);
  }
}

TEST_F(DropDownTest, PickListEntryWithoutANumberLongerThanTheFieldKeepsItsFirst15Characters) {
  OpenWith({{"P-1", "red", "1"}}, {"P-1"});
  // Added without a number of its own, so its text is what gets stored. It has 20 letters and the
  // field takes 15, which leaves "A" to "O".
  Grid().Columns()[0]->PickList().Add("ABCDEFGHIJKLMNOPQRST");
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_End);
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_no"), "ABCDEFGHIJKLMNO");
  Key(Qt::Key_Up);
  EXPECT_EQ(Saved("S-1"), "ABCDEFGHIJKLMNO");
}

TEST_F(DropDownTest, AnEntrysTextTypedByHandIsStoredAsTyped) {
  OpenWith();
  Edit(0);
  // Selects the old text so that the typing replaces it.
  Key(Qt::Key_A, Qt::ControlModifier);
  Typed("P-05,Black,700");
  Press(Qt::Key_Down);
  // The 14 characters fit in the field. The text equals an entry of the list, but the number
  // belongs to choosing that entry and not to its text, so nothing is looked up for typed text.
  EXPECT_EQ(Saved("S-1"), "P-05,Black,700");
}

TEST_F(DropDownTest, PickListEqualEntriesAreAllListed) {
  OpenWith({{"P-1", "red", "1"}, {"P-1", "red", "1"}, {"P-2", "blue", "2"}}, {"P-1"});
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  // Two products with the same number, colour and price stay two entries; nothing is merged.
  EXPECT_EQ(Pick()->Count(), 3);
  EXPECT_EQ(Pick()->RowText(0), Pick()->RowText(1));
}

TEST_F(DropDownTest, PickListEnterWithNothingHighlightedChangesNothing) {
  OpenWith();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  ASSERT_EQ(CurrentSale(), "S-3") << "whose product X-99 has no entry";
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  // Enter closes the list and the editor as usual, but with no entry highlighted there is no value
  // to apply, and the row does not even enter the edit state. The lookup list differs here: its
  // Enter writes the sale's own key back.
  Press(Qt::Key_Return);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Value("product_no"), "X-99");
}

TEST_F(DropDownTest, PickListEscClosesOnlyTheList) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Down);
  Press(Qt::Key_Escape);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Grid().EditorText(), "P-01");
  EXPECT_FALSE(Editing());
  // With the list gone this Enter reaches the editor. It closes with nothing changed, so the
  // highlight moved before Esc has left no trace.
  Press(Qt::Key_Return);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), "P-01");
}

TEST_F(DropDownTest, PickListTypeAheadFindsTheFirstEntryBeginningWithTheText) {
  OpenWith({{"Apple", "a", "1"},
            {"banana", "b", "2"},
            {"Bandana", "c", "3"},
            {"blue", "d", "4"},
            {"cherry", "e", "5"}},
           {"x"});
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ui::PickListPopup* list = Pick();
  ASSERT_NE(list, nullptr);
  struct Step {
    std::int64_t at;
    std::string typed;
    int highlighted;
    std::string search;
  };
  // "B" finds "banana" (1), and "Band" moves on to "Bandana" (2). "Bandq" matches nothing: the
  // highlight stays, but the text is kept, so a correction means Backspace or a pause. The "c" at
  // 2201 comes 2001 ms after the "q" and starts afresh. Backspace empties the text without moving
  // the highlight. "BL" at 4401 again follows a gap of 2001 ms and finds "blue" (3).
  for (const Step& step :
       {Step{0, "B", 1, "B"}, Step{100, "and", 2, "Band"}, Step{200, "q", 2, "Bandq"},
        Step{2201, "c", 4, "c"}, Step{2300, "\b", 4, ""}, Step{2400, "a", 0, "a"},
        Step{4401, "BL", 3, "bl"}}) {
    now = step.at;
    if (step.typed == "\b") {
      Press(Qt::Key_Backspace);
    } else {
      Typed(step.typed);
    }
    EXPECT_EQ(list->Highlighted(), step.highlighted) << "after " << step.typed;
    // Both sides are made lower case, so the check does not depend on whether the list keeps the
    // letters as typed.
    EXPECT_EQ(QString::fromStdString(list->SearchText()).toLower().toStdString(),
              QString::fromStdString(step.search).toLower().toStdString());
  }
  EXPECT_EQ(Grid().EditorText(), "x");
}

TEST_F(DropDownTest, PickListFollowsAChangedPickListAtTheNextOpening) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Escape);
  // The entry is added while the list is closed but the editor is still open, so the next opening
  // has to read the entries again. It has no number beside it, which is why its whole text is
  // stored at the end.
  Grid().Columns()[0]->PickList().Add("P-09,new,1");
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  EXPECT_EQ(Pick()->Count(), 6);
  Press(Qt::Key_End);
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_no"), "P-09,new,1");
}

TEST_F(DropDownTest, PickListErrorWhileApplyingIsReportedAndTheRowKeepsItsState) {
  // The extra column is the fourth, index 3, and its field holds whole numbers, so "abc" is an
  // entry that cannot be stored.
  OpenWith(kProducts, kSales, {"product_num"});
  Grid().Columns()[3]->PickList().Add("12");
  Grid().Columns()[3]->PickList().Add("abc");
  Edit(3);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  Press(Qt::Key_End);
  Press(Qt::Key_Return);
  EXPECT_EQ(boxes.TakeTexts(),
            std::vector<std::string>{"'abc' is not a valid integer value for field "
                                     "'product_num'"});
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_TRUE(Grid().EditorMode()) << "the Enter that failed goes no further";
  // The refused text has not replaced the old value. The list can be opened again from the editor
  // that stayed open, and the entry "12" then goes through.
  EXPECT_EQ(Value("product_num"), "1");
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Home);
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_num"), "12");
  Key(Qt::Key_Down);
  EXPECT_EQ(File("SELECT product_num FROM Sale110 WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"12"});
}

TEST_F(DropDownTest, PickListApplyingDoesNothingWhenTheCellCannotChange) {
  OpenWith();
  // A read-only grid still offers the pick list, so the refusal has to come when the entry is
  // applied: the list closes, the value stays and the row does not enter the edit state.
  Grid().SetReadOnly(true);
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  Press(Qt::Key_Down);
  Press(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Value("product_no"), "P-01");
  EXPECT_FALSE(Editing());
}

TEST_F(DropDownTest, NoProductsNoPickListButEmptyLookupLists) {
  OpenWith({}, {"P-01"});
  Edit(0);
  // An empty pick list means no button and no list, while a lookup column keeps both, because its
  // list depends on the field's settings and not on the number of products.
  EXPECT_FALSE(Grid().EditorHasButton());
  Press(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  Press(Qt::Key_Escape);
  Edit(2);
  EXPECT_TRUE(Grid().EditorHasButton());
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  EXPECT_EQ(Lookup()->RecordCount(), 0);
  EXPECT_EQ(LookupRows(), std::vector<std::string>(7, ""));
  EXPECT_FALSE(Lookup()->ScrollBar()->isVisible());
  // There is no record to move to and no colour to find, so neither this key nor the letter after
  // it may change the key that Enter writes back.
  Press(Qt::Key_Down);
  Typed("r");
  Press(Qt::Key_Return);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_TRUE(Editing());
  EXPECT_TRUE(Sales().Modified()) << "the key the row had is written back";
  EXPECT_EQ(Value("product_no"), "P-01");
}

// --- The mouse ---

TEST_F(DropDownTest, ButtonClickOpensAndAClickOnTheOpenListsButtonClosesIt) {
  OpenWith();
  Edit(0);
  // A click is a press and a release. The press opens the list, and the release over the button
  // must not count as a choice or close it.
  Mouse(QTest::MouseClick, ButtonPoint());
  ASSERT_NE(Pick(), nullptr) << "a click on the button leaves the list open";
  Press(Qt::Key_Down);
  EXPECT_EQ(Pick()->Highlighted(), 1);
  Mouse(QTest::MouseClick, ButtonPoint());
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), "P-01") << "the button closes without applying";
  EXPECT_FALSE(Editing());
  // Checks that the closing click left nothing behind: had its press also reached the button, the
  // list would have opened again then, and this click would close it.
  Mouse(QTest::MouseClick, ButtonPoint());
  EXPECT_NE(Pick(), nullptr) << "the press that closed the list did not reach the button";
}

TEST_F(DropDownTest, AClickOnARowAppliesIt) {
  OpenWith();
  Edit(0);
  Mouse(QTest::MouseClick, ButtonPoint());
  ASSERT_NE(Pick(), nullptr);
  // Unlike Enter, a click on a row applies the entry and leaves the editor open.
  Mouse(QTest::MouseClick, RowPoint(*Pick(), 2));
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), "P-03");
}

struct DragCase {
  const char* name;
  bool releaseInside;
  std::string productNo;
};
// A case shows by its name in test output.
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class DragFromTheButtonTest : public DropDownTest,
                              public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragFromTheButtonTest, HighlightsTheRowsUnderThePointer) {
  OpenWith();
  Edit(0);
  Mouse(QTest::MousePress, ButtonPoint());
  ASSERT_NE(Pick(), nullptr);
  MouseMove(RowPoint(*Pick(), 1));
  EXPECT_EQ(Pick()->Highlighted(), 1);
  MouseMove(RowPoint(*Pick(), 3));
  EXPECT_EQ(Pick()->Highlighted(), 3);
  // Worked out while the list is open, because `Pick` returns null after the release has closed
  // it.
  const QPoint outside = Pick()->mapToGlobal(QPoint(Pick()->width() + 20, 0));
  if (!GetParam().releaseInside) MouseMove(outside);
  // The release decides. Over row 3 it applies the highlighted P-04; outside the list it closes it
  // and the sale keeps P-01, although rows were highlighted on the way.
  Mouse(QTest::MouseRelease, GetParam().releaseInside ? RowPoint(*Pick(), 3) : outside);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_TRUE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), GetParam().productNo);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragFromTheButtonTest,
                         ::testing::Values(DragCase{"ReleaseInsideApplies", true, "P-04"},
                                           DragCase{"ReleaseOutsideDoesNot", false, "P-01"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One press outside the list closes it without applying and acts where it lands.
TEST_F(DropDownTest, APressOnAnotherControlClosesTheListWithoutApplyingAndFocusesIt) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Down);
  // A second control beside the grid. The one click must both close the list and give this control
  // the focus, which in turn closes the grid's editor.
  const QPoint other = form->other->mapToGlobal(QPoint(5, 5));
  Mouse(QTest::MouseClick, other);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), form->other);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Value("product_no"), "P-01");
  EXPECT_FALSE(Editing());
}

TEST_F(DropDownTest, APressOnAnotherCellClosesTheListAndMoves) {
  OpenWith();
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Down);
  // Row 2 and column 1, both counted from 0, so the cell is the price of S-3. The rectangle is in
  // viewport coordinates and is mapped to the screen for the mouse helper.
  const QPoint cell = Grid().Viewport()->mapToGlobal(Grid().CellRect(2, 1).center());
  Mouse(QTest::MouseClick, cell);
  EXPECT_EQ(Pick(), nullptr);
  EXPECT_EQ(CurrentSale(), "S-3");
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_EQ(Saved("S-1"), "P-01");
}

TEST_F(DropDownTest, AListThatWouldPassTheBottomOfTheScreenOpensAbove) {
  OpenWith();
  const QRect screen = form->Window()->screen()->geometry();
  // Leaves 150 pixels between the window's top and the bottom of the screen, too few for the
  // editor's row and a list of five entries below it.
  form->Window()->move(screen.left(), screen.bottom() - 150);
  QTest::qWait(1);
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  // `QRect::bottom()` is the last pixel row inside the rectangle, so one is added to get the edge
  // that must meet the editor's top.
  EXPECT_EQ(Pick()->geometry().bottom() + 1, Editor().mapToGlobal(QPoint(0, 0)).y());
  EXPECT_EQ(Pick()->geometry().left(), Editor().mapToGlobal(QPoint(0, 0)).x());
}

// --- The lookup list ---

TEST_F(DropDownTest, LookupListStartsAtTheSalesProduct) {
  OpenWith();
  Key(Qt::Key_Down);
  Edit(2);
  EXPECT_TRUE(form->ADOQuery1->Eof()) << "the pick list left the products at their end";
  Press(Qt::Key_Down, Qt::AltModifier);
  ui::LookupListPopup* list = Lookup();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->width(), Editor().width());
  EXPECT_EQ(list->RowSlots(), 7);
  EXPECT_EQ(list->height(), 7 * list->RowHeight() + 4);
  // The blank third row is P-03, which has no colour; the two at the end are slots without a
  // product.
  EXPECT_EQ(LookupRows(),
            (std::vector<std::string>{"red", "blue", "", "dark, red", "Black", "", ""}));
  EXPECT_EQ(HighlightedKey(), "P-02");
  EXPECT_EQ(list->HighlightedRow(), 1);
  EXPECT_EQ(CurrentProduct(), "P-02");
  EXPECT_FALSE(list->ScrollBar()->isVisible()) << "five products do not fill seven rows";
  Press(Qt::Key_Escape);
  EXPECT_EQ(Lookup(), nullptr);
  // `Lookup` is null by now, but the popup object still exists and can be asked through the
  // earlier pointer. Closing cuts its tie to the products, so later moves in that data set do not
  // reach it.
  EXPECT_FALSE(list->Connected());
  EXPECT_EQ(CurrentProduct(), "P-02");
}

TEST_F(DropDownTest, LookupListChoosingAnotherProductSetsTheKeyAndTheLookupsFollow) {
  OpenWith();
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  EXPECT_EQ(HighlightedKey(), "P-04");
  Press(Qt::Key_Return);
  EXPECT_FALSE(Grid().EditorMode());
  EXPECT_TRUE(Editing());
  EXPECT_EQ(ShownRow(), "P-04 | 10 | dark, red");
  // Moving the highlight moves the products' current record along with it, and closing the list
  // does not put the record back.
  EXPECT_EQ(CurrentProduct(), "P-04") << "the products stand where the list left them";
  EXPECT_FALSE(form->ADOQuery1->Eof());
  Key(Qt::Key_Down);
  EXPECT_EQ(Saved("S-1"), "P-04");
}

TEST_F(DropDownTest, LookupListAltDownAppliesAndTheEditorShowsTheNewValue) {
  OpenWith();
  Edit(1);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_End);
  // With the list open, Alt+Down closes it and applies the highlighted product, just as Alt+Up
  // does.
  Press(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Lookup(), nullptr);
  EXPECT_TRUE(Grid().EditorMode());
  // The editor is on the price column. What was stored is the product number P-05, and the text is
  // the price looked up again through it.
  EXPECT_EQ(Grid().EditorText(), "700");
  EXPECT_EQ(Value("product_no"), "P-05");
}

// A key setting with a blank around the name binds to the key field it names: the lookups,
// the Tab stop on the lookup column and its list all follow it.
// Regression: KeyFields = 'product_no ' bound without error and every lookup was then blank.
TEST_F(DropDownTest, ALookupKeySettingWithABlankWorksInTheGridAndTheList) {
  OpenWith();
  for (const char* name : {"color", "suggest_price"})
    form->ADOQuery2->FindField(name)->KeyFields = "product_no ";
  // Closing and opening the sales makes the lookups bind again, now with the changed key setting.
  form->ADOQuery2->Close();
  form->ADOQuery2->Open();
  EXPECT_EQ(ShownRow(), "P-01 | 1500 | red");
  EXPECT_EQ(ui::CellLists::KindOf(Grid(), *Grid().Columns()[2]), kLookup);
  Edit(2);
  EXPECT_EQ(Grid().Col(), 2);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  EXPECT_EQ(HighlightedKey(), "P-01");
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  EXPECT_EQ(ShownRow(), "P-02 | -5 | blue");
  Key(Qt::Key_Down);
  EXPECT_EQ(Saved("S-1"), "P-02");
}

TEST_F(DropDownTest, LookupListOnASaleWhoseProductIsMissing) {
  OpenWith();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Edit(2);
  EXPECT_EQ(Grid().EditorText(), "");
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  EXPECT_EQ(CurrentProduct(), "P-01") << "the first product";
  EXPECT_EQ(Lookup()->HighlightedRow(), -1);
  // No product matches, so no row is highlighted and the products stand on their first record, but
  // the list keeps the sale's own key. Enter therefore writes X-99 back instead of the first
  // product's number.
  EXPECT_EQ(HighlightedKey(), "X-99");
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_no"), "X-99");
  EXPECT_TRUE(Editing());
  EXPECT_TRUE(Sales().Modified()) << "the same key written back counts as a change";
  Key(Qt::Key_Down);
  EXPECT_EQ(Saved("S-3"), "X-99");
  EXPECT_FALSE(Sales().Modified());
}

TEST_F(DropDownTest, LookupListFirstMoveFromAMissingProductHighlightsTheFirstProduct) {
  OpenWith();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  Press(Qt::Key_Down);
  EXPECT_EQ(HighlightedKey(), "P-01") << "brought into view, not moved further";
  Press(Qt::Key_Down);
  EXPECT_EQ(HighlightedKey(), "P-02");
  // Right and Left step by one product like Down and Up: P-02 to P-03 here, then back over P-02 to
  // P-01.
  Press(Qt::Key_Right);
  EXPECT_EQ(HighlightedKey(), "P-03");
  Press(Qt::Key_Left);
  Press(Qt::Key_Up);
  EXPECT_EQ(HighlightedKey(), "P-01");
  Press(Qt::Key_End);
  EXPECT_EQ(HighlightedKey(), "P-05");
  Press(Qt::Key_Home);
  EXPECT_EQ(HighlightedKey(), "P-01");
  EXPECT_EQ(CurrentProduct(), "P-01");
}

// Another program adds a product and changes and removes others once the products have been
// read: the lookup list offers what the grid's lookups find (the products as read), never a
// product the grid would then show with a blank price.
TEST_F(DropDownTest, LookupListOffersTheProductsTheLookupsFindAfterAnotherProgramWrote) {
  OpenWith();
  Grid().Columns()[0]->PickList().Settle();  // the products are read
  // A separate process writes to the file, so the running program gets no notice of the changes
  // through its own connection.
  const testsupport::ProgramRun other = testsupport::RunProgram(
      "sqlite3", {path,
                  "INSERT INTO product100 (product_no, product_color, suggest_price) "
                  "VALUES ('N-1', 'new', 1);"
                  "UPDATE product100 SET product_color = 'cyan', suggest_price = 99 "
                  "WHERE product_no = 'P-02';"
                  "DELETE FROM product100 WHERE product_no = 'P-05'"});
  ASSERT_EQ(other.exitCode, 0) << other.output;
  Key(Qt::Key_Down);
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  // Still the products as first read: "blue" and not "cyan", with "Black" present and "new"
  // absent.
  EXPECT_EQ(LookupRows(),
            (std::vector<std::string>{"red", "blue", "", "dark, red", "Black", "", ""}));
  EXPECT_EQ(HighlightedKey(), "P-02");
  Press(Qt::Key_End);
  EXPECT_EQ(HighlightedKey(), "P-05");
  Press(Qt::Key_Return);
  EXPECT_EQ(ShownRow(), "P-05 | 700 | Black");
  // Leaving S-2 writes it. The neighbouring sale's lookups must still come from the same products
  // as before.
  Key(Qt::Key_Up);
  EXPECT_EQ(ShownRow(), "P-01 | 1500 | red");
  EXPECT_EQ(Saved("S-2"), "P-05");
  // An empty value means that the lookup found no such product.
  EXPECT_EQ(form->ADOQuery1->LookupValue("product_no", std::string("N-1"), "product_color"),
            engine::Value{})
      << "the product added since is in neither";
}

// Products that share a number are stepped through one by one, by either key.
class LookupListEqualNumbersTest : public DropDownTest,
                                   public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(LookupListEqualNumbersTest, StepsFromTheHighlightedProductNotTheFirstWithItsNumber) {
  OpenWith({{"P-01", "red", "1"},
            {"P-02", "blue", "2"},
            {"P-02", "green", "3"},
            {"P-02", "grey", "4"},
            {"P-03", "white", "5"}},
           {"P-01"});
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  const Qt::Key forward = GetParam();
  const Qt::Key back = forward == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Left;
  std::vector<std::string> shown;
  // Three products share P-02, so a step that searched for the highlighted number would land on
  // row 1 again and again. The four steps must give rows 1, 2, 3 and 4, and the step back must
  // reach row 3, the last P-02, and not the first one.
  for (int i = 0; i < 4; ++i) {
    Press(forward);
    shown.push_back(HighlightedKey() + " " + std::to_string(Lookup()->HighlightedRow()) + " " +
                    Lookup()->RowText(Lookup()->HighlightedRow()).toStdString());
  }
  Press(back);
  shown.push_back(HighlightedKey() + " " + std::to_string(Lookup()->HighlightedRow()));
  EXPECT_EQ(shown, (std::vector<std::string>{"P-02 1 blue", "P-02 2 green", "P-02 3 grey",
                                             "P-03 4 white", "P-02 3"}));
  // Rows 1 and 2 have the same number as row 3, so the highlight has to be tied to the record and
  // not to the key.
  for (int row = 0; row < Lookup()->RecordCount(); ++row)
    EXPECT_EQ(Lookup()->IsRowHighlighted(row), row == 3) << "row " << row;
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_no"), "P-02");
}

INSTANTIATE_TEST_SUITE_P(Keys, LookupListEqualNumbersTest,
                         ::testing::Values(Qt::Key_Down, Qt::Key_Right), [](const auto& info) {
                           return std::string(info.param == Qt::Key_Down ? "Down" : "Right");
                         });

// Numbers are padded to two digits, so they line up for counts up to 99. Product 7 is "Q-07" with
// colour "c07" and price 70, which lets a test tell a row's position from its text.
std::vector<Product> ManyProducts(int count) {
  std::vector<Product> products;
  for (int i = 1; i <= count; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    products.push_back({"Q-" + n, "c" + n, std::to_string(i * 10)});
  }
  return products;
}

TEST_F(DropDownTest, LookupListScrollBarMovesTheWindowNotTheHighlight) {
  OpenWith(ManyProducts(30), {"Q-01"});
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  ui::LookupListPopup* list = Lookup();
  ASSERT_NE(list, nullptr);
  QScrollBar* bar = list->ScrollBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->minimum(), 0);
  // The bar does not count the 30 products. It has the five positions 0 to 4: 0 is the start, 4
  // the end, and 2 stands for somewhere between, which is why a single step takes it from 0 to 2.
  EXPECT_EQ(bar->maximum(), 4);
  EXPECT_EQ(list->RowText(0).toStdString(), "c01");
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(list->RowText(0).toStdString(), "c02");
  EXPECT_EQ(HighlightedKey(), "Q-01");
  EXPECT_EQ(list->HighlightedRow(), -1);
  EXPECT_EQ(bar->value(), 2);
  // A page moves the window by six products, from "c02" to "c08" at the top, one less than the
  // seven visible rows.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(list->RowText(0).toStdString(), "c08");
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(list->RowText(6).toStdString(), "c30");
  EXPECT_EQ(bar->value(), 4);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  // At the end the window shows "c24" to "c30", so one step back brings "c23" to the top.
  EXPECT_EQ(list->RowText(0).toStdString(), "c23");
  EXPECT_EQ(HighlightedKey(), "Q-01");
  Press(Qt::Key_Down);
  EXPECT_EQ(HighlightedKey(), "Q-01") << "the highlighted product comes back into view first";
  EXPECT_EQ(list->RowText(list->HighlightedRow()).toStdString(), "c01");
  // The highlight moves by six products as well: Q-01, Q-07, Q-13, then back to Q-07.
  Press(Qt::Key_PageDown);
  EXPECT_EQ(HighlightedKey(), "Q-07");
  Press(Qt::Key_PageDown);
  EXPECT_EQ(HighlightedKey(), "Q-13");
  Press(Qt::Key_PageUp);
  EXPECT_EQ(HighlightedKey(), "Q-07");
  Press(Qt::Key_Return);
  EXPECT_EQ(Value("product_no"), "Q-07");
  EXPECT_EQ(ShownRow(), "Q-07 | 70 | c07");
}

TEST_F(DropDownTest, LookupListPressAndDragHighlightRows) {
  OpenWith(ManyProducts(10), {"Q-01"});
  Edit(2);
  Mouse(QTest::MousePress, ButtonPoint());
  ui::LookupListPopup* list = Lookup();
  ASSERT_NE(list, nullptr);
  MouseMove(RowPoint(*list, 2));
  EXPECT_EQ(HighlightedKey(), "Q-03");
  MouseMove(RowPoint(*list, 5));
  EXPECT_EQ(HighlightedKey(), "Q-06");
  // The products' current record follows the highlight during the drag already, before the button
  // is released.
  EXPECT_EQ(CurrentProduct(), "Q-06");
  Mouse(QTest::MouseRelease, RowPoint(*list, 5));
  EXPECT_EQ(Lookup(), nullptr);
  EXPECT_EQ(ShownRow(), "Q-06 | 60 | c06");
}

TEST_F(DropDownTest, ColourListTypeAheadFindsAColourInEitherCase) {
  OpenWith();
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  EXPECT_TRUE(Lookup()->Searches());
  struct Step {
    std::int64_t at;
    std::string typed;
    std::string key;
    std::string search;
  };
  // "B" stops at "blue", which comes before "Black" in the table, and "Bla" moves on to P-05. The
  // "z" matches no colour and is dropped, so the text stays "Bla"; the pick list would have kept
  // it. The "D" comes after more than 2000 ms and starts a new search. Backspace empties the text
  // and leaves the highlight, so "R" then begins afresh.
  for (const Step& step :
       {Step{0, "B", "P-02", "B"}, Step{10, "la", "P-05", "Bla"}, Step{20, "z", "P-05", "Bla"},
        Step{2100, "D", "P-04", "D"}, Step{2200, "\b", "P-04", ""}, Step{2300, "R", "P-01", "R"}}) {
    now = step.at;
    if (step.typed == "\b") {
      Press(Qt::Key_Backspace);
    } else {
      Typed(step.typed);
    }
    EXPECT_EQ(HighlightedKey(), step.key) << "after " << step.typed;
    EXPECT_EQ(Lookup()->SearchText(), step.search);
  }
  EXPECT_EQ(CurrentProduct(), "P-01");
  Press(Qt::Key_Return);
  EXPECT_EQ(ShownRow(), "P-01 | 1500 | red");
}

// The pick list (product numbers) and the colour list search their own texts, but a typed
// letter must find the same product in both: each product here has its number as its colour.
TEST_F(DropDownTest, PickListAndColourListTypeAheadMatchLettersAlike) {
  // Each text changes in its own way between upper and lower case: "ß" matches two letters, "SS";
  // the final sigma "ς" matches "Σ"; dotted and dotless i must find different products. Comparing
  // ASCII letters alone would miss most of them.
  const std::vector<std::string> texts = {"Ź-1",       "Ÿ-2",     "Ḁ-3",    "Ѡ-4",    "Ώ-5",
                                          "STRASSE-6", "İzmir-7", "ılık-8", "ＡＢ-9", "ΟΔΟΣ-10"};
  std::vector<Product> products;
  for (const std::string& text : texts) products.push_back({text, text, "1"});
  OpenWith(products, {"x"});
  const struct {
    std::string typed, found;
  } cases[] = {{"ÿ", "Ÿ-2"},           {"ḁ", "Ḁ-3"},     {"ѡ", "Ѡ-4"},    {"ώ", "Ώ-5"},
               {"straß", "STRASSE-6"}, {"i", "İzmir-7"}, {"ı", "ılık-8"}, {"ａｂ", "ＡＢ-9"},
               {"οδος", "ΟΔΟΣ-10"},    {"ź", "Ź-1"}};
  // Both lists start a new search after a pause; each case types after one.
  const auto type = [this](const std::string& text) {
    // Longer than the 2000 ms pause, so letters from the previous case are not carried over.
    now += 5000;
    QWidget* target = QApplication::activePopupWidget();
    ASSERT_NE(target, nullptr);
    // Goes through UTF-16 units, one event for each. That is right for the characters used here,
    // which take one unit each. The key code is 0, so the list has to take the letter from the
    // event's text.
    for (const QChar c : QString::fromStdString(text)) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &release);
      QCoreApplication::processEvents();
    }
  };
  Edit(0);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Pick(), nullptr);
  for (const auto& c : cases) {
    type(c.typed);
    ASSERT_GE(Pick()->Highlighted(), 0) << c.typed;
    // Compares the product number kept beside the entry and not the entry's text, which also holds
    // the colour and the price.
    EXPECT_EQ(
        Grid().Columns()[0]->PickList().Value(static_cast<std::size_t>(Pick()->Highlighted())),
        c.found)
        << c.typed;
  }
  Press(Qt::Key_Escape);
  Press(Qt::Key_Escape);
  Edit(2);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  for (const auto& c : cases) {
    // The same typed texts must now lead to the same products through the colour column, which
    // searches the colours and not the entries of the pick list.
    type(c.typed);
    EXPECT_EQ(HighlightedKey(), c.found) << c.typed;
  }
}

TEST_F(DropDownTest, PriceListIgnoresTyping) {
  OpenWith();
  Edit(1);
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(Lookup(), nullptr);
  EXPECT_FALSE(Lookup()->Searches());
  EXPECT_EQ(LookupRows(), (std::vector<std::string>{"1500", "-5", "", "10", "700", "", ""}));
  // A search would have found "700" and moved to P-05. The highlight must stay on P-01, and the
  // digits must not slip through to the editor behind the list either.
  Typed("70");
  EXPECT_EQ(HighlightedKey(), "P-01");
  EXPECT_EQ(Lookup()->SearchText(), "");
  EXPECT_EQ(Grid().EditorText(), "1500");
}

}  // namespace
}  // namespace uitest
