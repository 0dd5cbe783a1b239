// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AccessibleGrid_p.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>
#include <QWindow>
#include <algorithm>

#include "AccessibleEditor_p.h"
#include "Accessible_p.h"
#include "DropDownPopup_p.h"
#include "GridView_p.h"
#include "QtText_p.h"
#include "data/TDataSet.h"
#include "data/TDataSource.h"
#include "ui/TDBGrid.h"

namespace ui {
namespace {

// The indicator's meaning, as the user hears it.
QString StateWord(TIndicatorMark mark) {
  // An empty word means that there is nothing to tell. CheckChanges() compares the stored word
  // with "inserting", so that text must change in both places.
  switch (mark) {
    case TIndicatorMark::Edit:
      return QStringLiteral("editing");
    case TIndicatorMark::Insert:
      return QStringLiteral("inserting");
    case TIndicatorMark::Browse:
    case TIndicatorMark::None:
      break;
  }
  return {};
}

void Send(QAccessibleInterface* target, QAccessible::Event type) {
  // Callers pass lookups that may have found nothing; those events are dropped.
  if (!target) return;
  QAccessibleEvent event(target, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

// --- AccessibleGrid ---

AccessibleGrid::AccessibleGrid(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}

// The cells and the notice were registered with Qt by this table, not made through the factory for
// a widget, so the table has to delete them itself.
AccessibleGrid::~AccessibleGrid() {
  for (const auto& [place, known] : cells_) QAccessible::deleteAccessibleInterface(known.id);
  if (notification_) QAccessible::deleteAccessibleInterface(notification_);
}

AccessibleGrid* AccessibleGrid::Of(QWidget* view) {
  // With no assistive technology listening, callers get null and no object is made for them.
  // Otherwise the query below makes the table if it does not exist yet.
  if (!view || !QAccessible::isActive()) return nullptr;
  return dynamic_cast<AccessibleGrid*>(QAccessible::queryAccessibleInterface(view));
}

// Null once the widget is gone, which is why the methods that Qt may call later test it before
// they use Grid().
GridView* AccessibleGrid::View() const {
  return static_cast<GridView*>(widget());
}

TDBGrid& AccessibleGrid::Grid() const {
  return View()->Grid();
}

bool AccessibleGrid::Contains(int row, int col) const {
  if (!View()) return false;
  const TDBGrid& grid = Grid();
  // Row -1 holds the titles and column -1 the row headers; the corner where they meet is no cell.
  if (row < 0 && col < 0) return false;
  return col >= -1 && col < grid.Columns().Count() && row >= -1 && row < grid.RowCount();
}

// Turns a screen row into a key that stays with the record when the grid scrolls. The bookmark is
// tried first; a row being inserted has none and is told apart by the running number newRows_.
GridRecord AccessibleGrid::RecordAt(int row) const {
  if (row < 0) return {GridRecord::Kind::Title, 0};
  if (const std::optional<std::int64_t> bookmark = Grid().RowBookmark(row))
    return {GridRecord::Kind::Saved, *bookmark};
  if (Grid().Indicator(row) == TIndicatorMark::Insert) return {GridRecord::Kind::New, newRows_};
  return {GridRecord::Kind::Blank, 0};
}

// The way back from RecordAt(), by comparing the rows on the screen. It gives -1 for a record
// scrolled away and also for the titles, so callers that accept titles must test for them first.
int AccessibleGrid::VisibleRowOf(const GridRecord& record) const {
  if (!View() || record.kind == GridRecord::Kind::Title) return -1;
  const int rows = Grid().RowCount();
  for (int row = 0; row < rows; ++row) {
    if (RecordAt(row) == record) return row;
  }
  return -1;
}

// Screen rows count from the top of the grid, table rows from the first row numbered: with top_ at
// 20, screen row 2 is table row 22.
int AccessibleGrid::RowNumber(int row) const {
  return top_ + row;
}

QString AccessibleGrid::CellName(int row, int col) const {
  if (!Contains(row, col)) return {};
  const TDBGrid& grid = Grid();
  if (row < 0) return ToQStringWithin(grid.Columns()[col]->Title().Caption(), kLongestToldText);
  // Told counting from one: table row 22 is heard as "23".
  if (col < 0) return QString::number(RowNumber(row) + 1);
  // The grid is asked for the start of the text alone, so a very long value is not fetched whole
  // just to be cut.
  return ToQStringWithin(grid.CellTextStart(row, col, static_cast<std::size_t>(kLongestToldText)),
                         kLongestToldText);
}

// Gives the same object for the same record and column while it lives, so a reader's reference
// stays good when rows scroll. Null outside the shown cells.
QAccessibleInterface* AccessibleGrid::Cell(int row, int col) const {
  if (!Contains(row, col)) return nullptr;
  const GridRecord record = RecordAt(row);
  const auto found = cells_.find({record, col});
  if (found != cells_.end()) {
    // Qt may have dropped the object although its id is still noted here; then a new one is made
    // and the entry overwritten.
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second.id))
      return cell;
  }
  auto* cell = new AccessibleGridCell(View(), record, col);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
  // The name is noted at once, as the starting point from which CheckChanges() finds a changed
  // value.
  cells_[{record, col}] = Known{id, CellName(row, col)};
  return cell;
}

QAccessibleInterface* AccessibleGrid::CurrentCell() const {
  if (!View()) return nullptr;
  return Cell(Grid().Row(), Grid().Col());
}

// Tells what the focused cell's own name leaves out: the notice, the row's state, then the other
// columns, as in "editing, price 12, stock blank".
QString AccessibleGrid::CurrentDescription() const {
  if (!View()) return {};
  const TDBGrid& grid = Grid();
  QStringList parts;
  if (!notice_.isEmpty()) parts << notice_;
  const QString state = rowDescription(RowNumber(grid.Row()));
  if (!state.isEmpty()) parts << state;
  for (int col = 0; col < grid.Columns().Count(); ++col) {
    if (col == grid.Col()) continue;
    const QString text = CellName(grid.Row(), col);
    parts << CellName(-1, col) + QLatin1Char(' ') +
                 (text.isEmpty() ? QStringLiteral("blank") : text);
  }
  return parts.join(QStringLiteral(", "));
}

void AccessibleGrid::Forget(const GridRecord& record) {
  // The map is sorted by record, then column, and -1 is the lowest column, so this finds the row
  // header or the record's first known cell; the loop ends at the next record.
  for (auto it = cells_.lower_bound({record, -1});
       it != cells_.end() && it->first.first == record;) {
    QAccessible::deleteAccessibleInterface(it->second.id);
    it = cells_.erase(it);
  }
}

void AccessibleGrid::ForgetCellsOf(const std::set<GridRecord>& keep, int cols) {
  for (auto it = cells_.begin(); it != cells_.end();) {
    const auto& [record, col] = it->first;
    // Titles belong to no record on the screen, so they are kept as long as their column exists.
    const bool kept = record.kind == GridRecord::Kind::Title || keep.count(record) > 0;
    if (kept && col < cols) {
      ++it;
      continue;
    }
    // The id is read from the entry, so the object must go before the entry is erased.
    QAccessible::deleteAccessibleInterface(it->second.id);
    it = cells_.erase(it);
  }
}

// Speaks a text that belongs to no cell. One object serves all notices and is made at the first
// one, or again if Qt dropped it.
void AccessibleGrid::Notify(const QString& text) {
  auto* notice = static_cast<AccessibleNotice*>(QAccessible::accessibleInterface(notification_));
  if (!notice) {
    notice = new AccessibleNotice(View());
    notification_ = QAccessible::registerAccessibleInterface(notice);
  }
  // Set before the event, because the name is read from the object when the event is handled.
  notice->SetText(text);
  Send(notice, QAccessible::ObjectShow);
}

// Makes Qt forget the editor's object, so that the next query builds a new one whose parent is the
// cell that is current then.
void AccessibleGrid::RetireEditor(QWidget* editor) {
  // Its drop-down lists (and their entries) name it as their parent: they go with it.
  for (QObject* child : editor->children()) {
    if (auto* list = dynamic_cast<DropDownPopup*>(child))
      QAccessible::deleteAccessibleInterface(
          QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list)));
  }
  QAccessible::deleteAccessibleInterface(
      QAccessible::uniqueId(QAccessible::queryAccessibleInterface(editor)));
}

// Gives the shown rows table numbers, though the grid knows just the rows on its screen. A record
// that was on the last screen keeps its number and fixes all the others.
void AccessibleGrid::NumberRows() {
  const TDBGrid& grid = Grid();
  const data::TDataSource* source = grid.DataSource();
  data::TDataSet* dataSet = source ? source->DataSet() : nullptr;
  const int shown = static_cast<int>(screen_.size());
  bool anchored = false;
  for (int row = 0; row < shown && !anchored; ++row) {
    if (screen_[row].kind != GridRecord::Kind::Saved) continue;
    const auto found = numbers_.find(screen_[row].id);
    if (found == numbers_.end()) continue;
    // If the last screen held rows 0 to 4 and the record numbered 2 is now at the top, top_
    // becomes 2 and the rows below follow from it.
    top_ = found->second - row;
    anchored = true;
  }
  // Nothing in common with the last screen: at the start of the data, or with no numbers yet,
  // counting begins at 0; after a jump elsewhere, it goes on behind the rows read so far.
  if (!anchored) top_ = numbers_.empty() || (dataSet && dataSet->Bof()) ? 0 : read_;
  // Rows that appear above the start would get negative numbers: record 0 now at screen row 2
  // gives -2. Counting restarts at 0, and that record becomes 2.
  top_ = std::max(0, top_);
  // Cleared after the search above, which needs the old numbers. Just the present screen is kept.
  numbers_.clear();
  for (int row = 0; row < shown; ++row) {
    if (screen_[row].kind == GridRecord::Kind::Saved) numbers_[screen_[row].id] = top_ + row;
  }
  // Does not shrink when scrolling back, so the table's row count stays steady.
  read_ = std::max(read_, top_ + shown);
}

void AccessibleGrid::ReadScreen() {
  const TDBGrid& grid = Grid();
  const bool inserting = grid.Indicator(grid.Row()) == TIndicatorMark::Insert;
  // Counted when an insertion begins, not while it lasts, so two new rows after each other are
  // different records. It must come before RecordAt() below, which puts the number into the key.
  if (inserting && !inserting_) ++newRows_;
  inserting_ = inserting;
  screen_.clear();
  for (int row = 0; row < grid.RowCount(); ++row) screen_.push_back(RecordAt(row));
  NumberRows();
}

void AccessibleGrid::modelChange(QAccessibleTableModelChangeEvent*) {
  GridView* view = View();
  // One check covers all changes made before the event loop runs again. The event's details are
  // ignored, because the check compares the whole screen with what was told last.
  if (checkPending_ || !view) return;
  checkPending_ = true;
  // The view is the call's context, so Qt drops the call if the view is destroyed first. The table
  // is looked up again inside, as it may have been replaced meanwhile.
  QMetaObject::invokeMethod(
      view,
      [view] {
        // Also after the listener went away, so that the next change is checked again.
        auto* table = dynamic_cast<AccessibleGrid*>(QAccessible::queryAccessibleInterface(view));
        if (table) table->CheckChanges();
      },
      Qt::QueuedConnection);
}

// Compares the grid with the state of the last check and sends the events for the difference. The
// old values are needed up to the end, so they are stored last.
void AccessibleGrid::CheckChanges() {
  // Reset before the early return, or no later change would be checked.
  checkPending_ = false;
  GridView* view = View();
  if (!view || !QAccessible::isActive()) return;
  const TDBGrid& grid = Grid();
  // Comes first: the row numbers, the record keys and so all cell names below depend on it.
  ReadScreen();
  const int rows = read_;
  const int cols = grid.Columns().Count();
  ForgetCellsOf(std::set<GridRecord>(screen_.begin(), screen_.end()), cols);
  if (rows != rows_ || cols != cols_) {
    // The table starts with rows_ below zero; filling in the first size is no change to tell.
    const bool first = rows_ < 0;
    rows_ = rows;
    cols_ = cols;
    if (!first) Send(this, QAccessible::ObjectReorder);
  }

  const int row = grid.Row();
  const int col = grid.Col();
  const GridRecord record = RecordAt(row);
  const QString state = StateWord(grid.Indicator(row));
  const bool moved = record != focusRecord_ || col != focusCol_;
  // The row's state changed on the same record: a screen reader reads it with the focus only.
  const bool restated = !moved && state != state_ && focus_ != Focus::Elsewhere;
  const int cancelled = grid.RowsCancelled();
  // state_ still holds the state before this check, which tells what was cancelled: "inserting"
  // gives "new row cancelled". The notice then stays in the description until the row's state or
  // the current cell changes.
  if (cancelled != cancelled_ && !state_.isEmpty()) {
    notice_ = state_ == QStringLiteral("inserting") ? QStringLiteral("new row cancelled")
                                                    : QStringLiteral("changes cancelled");
  } else if (moved || state != state_) {
    notice_.clear();
  }
  cancelled_ = cancelled;
  // The row's cells are dropped, so CurrentCell() below makes a new object and the Focus event
  // does not name the one that already had the focus.
  if (restated && focus_ == Focus::Grid) Forget(record);

  // The current row's cells are watched, so that a value looked up again is heard.
  for (int c = 0; c < cols; ++c) Cell(row, c);
  // Cells just made by the loop above hold their present name already, so they cause no event
  // here.
  for (auto& [place, known] : cells_) {
    const int shownRow =
        place.first.kind == GridRecord::Kind::Title ? -1 : VisibleRowOf(place.first);
    // A record that is not on the screen has no text to compare; its entry is left as it is.
    if (place.first.kind != GridRecord::Kind::Title && shownRow < 0) continue;
    const QString name = CellName(shownRow, place.second);
    if (name == known.name) continue;
    known.name = name;
    Send(QAccessible::accessibleInterface(known.id), QAccessible::NameChanged);
  }

  QLineEdit* editor = grid.InplaceEditor();
  // The editor counts when it is open and holds the focus itself; a focus in some other widget is
  // Elsewhere.
  const Focus focus = view->hasFocus()                                    ? Focus::Grid
                      : editor && grid.EditorMode() && editor->hasFocus() ? Focus::Editor
                                                                          : Focus::Elsewhere;
  // The editor's object stands for one opening of the editor on one cell (see
  // AccessibleEditor.h): an editor that stayed open while the current cell moved is a new one.
  if (editor && focus == Focus::Editor && focus_ == Focus::Editor && moved &&
      AccessibleEditor::Exists(editor))
    RetireEditor(editor);
  QAccessibleInterface* focused = nullptr;
  // Asked for after the old objects were dropped, so the events below go to the new ones.
  if (focus == Focus::Grid) focused = CurrentCell();
  if (focus == Focus::Editor) focused = QAccessible::queryAccessibleInterface(editor);
  const QString description = CurrentDescription();
  // Qt tells when a widget takes the focus; the table adds which cell holds it, and that the
  // editor now stands on another cell.
  const bool announce = (focus == Focus::Grid && (focus_ != Focus::Grid || moved || restated)) ||
                        (focus == Focus::Editor && focus_ == Focus::Editor && moved);
  if (focus == Focus::Grid && moved) {
    // As Qt's view tells a new current index: the selection first, then the focus.
    if (focusRecord_.kind != GridRecord::Kind::Title) {
      const int oldRow = VisibleRowOf(focusRecord_);
      const auto old = cells_.find({focusRecord_, focusCol_});
      // The cell left behind is told when its record is still on the screen and its object was
      // kept.
      if (oldRow >= 0 && old != cells_.end()) {
        QAccessible::State changed;
        // The event names which flag changed; the new value comes from the cell's own state(),
        // which follows the grid's current cell.
        changed.selected = true;
        QAccessibleStateChangeEvent event(QAccessible::accessibleInterface(old->second.id),
                                          changed);
        QAccessible::updateAccessibility(&event);
      }
    }
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(focused, changed);
    QAccessible::updateAccessibility(&event);
  }
  // The branches go from the strongest event to the weakest and one of them runs at most, so a
  // move is not followed by a description change for the same object.
  if (announce) {
    Send(focused, QAccessible::Focus);
  } else if (focus == Focus::Editor && state != state_) {
    // The editor's name carries the row's state. Qt 6.4's bridge sends the object, not the new
    // name, with the event, which Orca 43 cannot read; the state is told as a notification too.
    Send(focused, QAccessible::NameChanged);
    if (!state.isEmpty()) Notify(state);
  } else if (focused && description != description_) {
    Send(focused, QAccessible::DescriptionChanged);
  }
  // From here on these are the values that the next check compares with.
  focus_ = focus;
  focusRecord_ = record;
  focusCol_ = col;
  state_ = state;
  description_ = description;
}

void* AccessibleGrid::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int AccessibleGrid::childCount() const {
  if (!View()) return 0;
  const int cols = columnCount();
  // The titles come first, then each row with its header: 3 columns and 10 rows give 3 + 10 * 4 =
  // 43.
  return cols + Grid().RowCount() * (cols + 1);
}

QAccessibleInterface* AccessibleGrid::child(int index) const {
  const int cols = columnCount();
  if (index < 0 || cols == 0) return nullptr;
  if (index < cols) return Cell(-1, index);
  // With 3 columns, index 3 is the header of row 0 and index 9 is row 1, column 1: (9 - 3) / 4 = 1
  // and (9 - 3) % 4 - 1 = 1.
  return Cell((index - cols) / (cols + 1), (index - cols) % (cols + 1) - 1);
}

int AccessibleGrid::indexOfChild(const QAccessibleInterface* child) const {
  const auto* cell = dynamic_cast<const AccessibleGridCell*>(child);
  if (!cell) return -1;
  // The table's own list is searched, so a cell that was dropped or belongs to another table gives
  // -1.
  for (const auto& [place, known] : cells_) {
    if (QAccessible::accessibleInterface(known.id) != child) continue;
    const int cols = columnCount();
    if (place.first.kind == GridRecord::Kind::Title) return place.second;
    const int row = VisibleRowOf(place.first);
    // The reverse of child(): row 1, column 1 of 3 columns gives 3 + 1 * 4 + 1 + 1 = 9. Screen
    // rows are used here, not table row numbers.
    return row < 0 ? -1 : cols + row * (cols + 1) + place.second + 1;
  }
  return -1;
}

QAccessibleInterface* AccessibleGrid::childAt(int x, int y) const {
  if (!View()) return nullptr;
  const TDBGrid& grid = Grid();
  const QPoint point = grid.Viewport()->mapFromGlobal(QPoint(x, y));
  // Cells may reach beyond the visible area, so points outside the viewport are turned away first.
  if (!grid.Viewport()->rect().contains(point)) return nullptr;
  for (int row = -1; row < grid.RowCount(); ++row) {
    // The title row starts at column 0, as there is no cell in the corner.
    for (int col = row < 0 ? 0 : -1; col < grid.Columns().Count(); ++col) {
      if (grid.CellRect(row, col).contains(point)) return Cell(row, col);
    }
  }
  return nullptr;
}

QAccessibleInterface* AccessibleGrid::focusChild() const {
  if (!View()) return nullptr;
  const TDBGrid& grid = Grid();
  QLineEdit* editor = grid.InplaceEditor();
  // An open editor holds the focus in place of the view, so it is asked first.
  if (grid.EditorMode() && editor && editor->hasFocus())
    return QAccessible::queryAccessibleInterface(editor);
  return View()->hasFocus() ? CurrentCell() : nullptr;
}

QAccessibleInterface* AccessibleGrid::cellAt(int row, int column) const {
  // Qt passes a table row number: with top_ at 20, row 22 is screen row 2. Rows above the screen
  // give null; without the test, row 19 would come out as -1 and return a title.
  const int shown = row - top_;
  return shown >= 0 && column >= 0 ? Cell(shown, column) : nullptr;
}

// The selection is the grid's current cell, and its row counts as the selected row; there is no
// selection kept apart from it.
int AccessibleGrid::selectedCellCount() const {
  return CurrentCell() ? 1 : 0;
}

QList<QAccessibleInterface*> AccessibleGrid::selectedCells() const {
  if (QAccessibleInterface* cell = CurrentCell()) return {cell};
  return {};
}

QString AccessibleGrid::columnDescription(int column) const {
  return CellName(-1, column);
}

QString AccessibleGrid::rowDescription(int row) const {
  const int shown = row - top_;
  // State is known for rows on the screen; a row number outside it gives an empty text.
  if (!View() || shown < 0 || shown >= Grid().RowCount()) return {};
  return StateWord(Grid().Indicator(shown));
}

int AccessibleGrid::selectedRowCount() const {
  return View() ? 1 : 0;
}

int AccessibleGrid::columnCount() const {
  return View() ? Grid().Columns().Count() : 0;
}

int AccessibleGrid::rowCount() const {
  // Rows may be asked for before the next check has raised read_, so the present screen is counted
  // too. The number grows as the user reaches further rows: it tells the rows seen, not the size
  // of the data.
  return View() ? std::max(read_, top_ + Grid().RowCount()) : 0;
}

QList<int> AccessibleGrid::selectedRows() const {
  if (!View()) return {};
  return {RowNumber(Grid().Row())};
}

bool AccessibleGrid::isRowSelected(int row) const {
  return View() && row == RowNumber(Grid().Row());
}

// --- AccessibleGridCell ---

AccessibleGridCell::AccessibleGridCell(GridView* view, GridRecord record, int col)
    : view_(view), record_(record), col_(col) {}

// Looked up at each call instead of being stored, so a cell holds no pointer to a table that Qt
// has deleted.
AccessibleGrid* AccessibleGridCell::Table() const {
  return AccessibleGrid::Of(view_);
}

int AccessibleGridCell::Row() const {
  if (record_.kind == GridRecord::Kind::Title) return -1;
  const AccessibleGrid* table = Table();
  const int row = table ? table->VisibleRowOf(record_) : -1;
  // -1 already means the title row, so a record that is not shown gives -2, which Contains()
  // rejects.
  return row < 0 ? -2 : row;
}

int AccessibleGridCell::rowIndex() const {
  const int row = Row();
  const AccessibleGrid* table = Table();
  // Titles have no table row, so they report -1 as hidden records do.
  return row < 0 || !table ? -1 : table->RowNumber(row);
}

bool AccessibleGridCell::isValid() const {
  const AccessibleGrid* table = Table();
  // A cell becomes invalid when its record scrolls away and valid again when it returns, as long
  // as the table has not dropped it.
  return table && table->Contains(Row(), col_);
}

bool AccessibleGridCell::IsCurrent() const {
  const int row = Row();
  // Titles and row headers are shut out by the first two tests: they cannot be the current cell.
  return row >= 0 && col_ >= 0 && view_ && row == view_->Grid().Row() &&
         col_ == view_->Grid().Col();
}

bool AccessibleGridCell::EditorHere() const {
  // IsCurrent() has tested view_, so the pointer can be used after it.
  if (!IsCurrent() || !view_->Grid().EditorMode()) return false;
  const QLineEdit* editor = view_->Grid().InplaceEditor();
  return editor && editor->isVisible();
}

QWindow* AccessibleGridCell::window() const {
  return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleGridCell::childAt(int x, int y) const {
  QAccessibleInterface* editor = child(0);
  return editor && editor->rect().contains(x, y) ? editor : nullptr;
}

QAccessibleInterface* AccessibleGridCell::parent() const {
  return Table();
}

QAccessibleInterface* AccessibleGridCell::child(int index) const {
  // The editor is a child of the cell it is open on, which matches AccessibleEditor::parent()
  // naming the current cell.
  if (index != 0 || !EditorHere()) return nullptr;
  return QAccessible::queryAccessibleInterface(view_->Grid().InplaceEditor());
}

int AccessibleGridCell::childCount() const {
  return EditorHere() ? 1 : 0;
}

int AccessibleGridCell::indexOfChild(const QAccessibleInterface* child) const {
  // Without the test for null, a null child would match a cell with no editor, since child(0) is
  // null there too.
  return child && child == this->child(0) ? 0 : -1;
}

QString AccessibleGridCell::text(QAccessible::Text type) const {
  const AccessibleGrid* table = Table();
  if (!table) return {};
  switch (type) {
    case QAccessible::Name:
    case QAccessible::Value:
      // For a record that is not shown, Row() is -2 and CellName() gives an empty text.
      return table->CellName(Row(), col_);
    case QAccessible::Description:
      // The whole row is described at the current cell alone, so reading the other cells does not
      // repeat it.
      return IsCurrent() ? table->CurrentDescription() : QString();
    default:
      return {};
  }
}

QAccessible::Role AccessibleGridCell::role() const {
  if (record_.kind == GridRecord::Kind::Title) return QAccessible::ColumnHeader;
  return col_ < 0 ? QAccessible::RowHeader : QAccessible::Cell;
}

QAccessible::State AccessibleGridCell::state() const {
  QAccessible::State state;
  // Comes first: below, the row is used to ask the grid for a rectangle.
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  const TDBGrid& grid = view_->Grid();
  const int row = Row();
  const QRect place = grid.CellRect(row, col_);
  // A cell partly in view does not count as off screen.
  if (!grid.Viewport()->rect().intersects(place)) {
    state.invisible = true;
    state.offscreen = true;
  }
  // Titles and headers can be neither focused nor selected.
  if (row < 0 || col_ < 0) return state;
  state.focusable = true;
  state.selectable = true;
  if (IsCurrent()) {
    state.selected = true;
    // While the editor has the focus, the cell is selected but not focused.
    state.focused = view_->hasFocus();
  }
  return state;
}

QRect AccessibleGridCell::rect() const {
  if (!isValid()) return {};
  const TDBGrid& grid = view_->Grid();
  const QRect place = grid.CellRect(Row(), col_);
  // The grid gives places within its viewport; Qt expects screen coordinates here.
  return QRect(grid.Viewport()->mapToGlobal(place.topLeft()), place.size());
}

void* AccessibleGridCell::interface_cast(QAccessible::InterfaceType type) {
  // As in the other interface_cast() methods, the cast to the right base must come before the
  // pointer becomes void*.
  if (type == QAccessible::TableCellInterface)
    return static_cast<QAccessibleTableCellInterface*>(this);
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QStringList AccessibleGridCell::actionNames() const {
  if (Row() < 0 || col_ < 0 || !isValid()) return {};
  return {setFocusAction()};
}

void AccessibleGridCell::doAction(const QString& actionName) {
  const int row = Row();
  // The cell may have scrolled away since the reader listed its actions, so the conditions of
  // actionNames() are tested again.
  if (actionName != setFocusAction() || row < 0 || col_ < 0 || !isValid()) return;
  const TDBGrid& grid = view_->Grid();
  QWidget* viewport = grid.Viewport();
  if (!IsCurrent()) {
    // The grid's own click: it writes the cell being left and settles the row first.
    const QPointF point = grid.CellRect(row, col_).center();
    const QPointF global = viewport->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The release follows the press so that the viewport sees a complete click.
    QCoreApplication::sendEvent(viewport, &release);
  }
  // The click may have opened the editor or moved the focus already. The view takes the focus if
  // neither it nor the open editor has it, so an edit is not interrupted.
  if (view_ && !view_->hasFocus() && !(grid.EditorMode() && grid.InplaceEditor()->hasFocus()))
    view_->setFocus(Qt::OtherFocusReason);
}

bool AccessibleGridCell::isSelected() const {
  return IsCurrent();
}

QList<QAccessibleInterface*> AccessibleGridCell::columnHeaderCells() const {
  const AccessibleGrid* table = Table();
  // Titles and row headers have no header of their own.
  if (!table || Row() < 0 || col_ < 0) return {};
  if (QAccessibleInterface* header = table->Cell(-1, col_)) return {header};
  return {};
}

QList<QAccessibleInterface*> AccessibleGridCell::rowHeaderCells() const {
  const AccessibleGrid* table = Table();
  const int row = Row();
  if (!table || row < 0 || col_ < 0) return {};
  // Row -1 was turned away above, so this does not ask for the corner.
  if (QAccessibleInterface* header = table->Cell(row, -1)) return {header};
  return {};
}

QAccessibleInterface* AccessibleGridCell::table() const {
  return Table();
}

// --- AccessibleNotice ---

AccessibleNotice::AccessibleNotice(GridView* view) : view_(view) {}

bool AccessibleNotice::isValid() const {
  return view_ != nullptr;
}

QWindow* AccessibleNotice::window() const {
  return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleNotice::parent() const {
  // Null while accessibility is inactive, as Of() tells.
  return AccessibleGrid::Of(view_);
}

QString AccessibleNotice::text(QAccessible::Text type) const {
  // The notice is all name, which is what a reader speaks when the object is shown.
  return type == QAccessible::Name ? text_ : QString();
}

QAccessible::State AccessibleNotice::state() const {
  QAccessible::State state;
  if (!isValid()) state.invalid = true;
  return state;
}

QRect AccessibleNotice::rect() const {
  if (!view_) return {};
  // A notice has no place of its own, so it reports the whole view.
  return QRect(view_->mapToGlobal(QPoint(0, 0)), view_->size());
}

}  // namespace ui
