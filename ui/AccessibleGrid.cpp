// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/AccessibleGrid.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringList>
#include <QWindow>

#include "GridView_p.h"
#include "QtText_p.h"
#include "ui/Accessible.h"
#include "ui/TDBGrid.h"

namespace ui {
namespace {

// The indicator's meaning, as the user hears it.
QString StateWord(TIndicatorMark mark) {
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
  if (!target) return;
  QAccessibleEvent event(target, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

// --- AccessibleGrid ---

AccessibleGrid::AccessibleGrid(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}

AccessibleGrid::~AccessibleGrid() {
  for (const auto& [place, known] : cells_) QAccessible::deleteAccessibleInterface(known.id);
}

AccessibleGrid* AccessibleGrid::Of(QWidget* view) {
  if (!view || !QAccessible::isActive()) return nullptr;
  return dynamic_cast<AccessibleGrid*>(QAccessible::queryAccessibleInterface(view));
}

GridView* AccessibleGrid::View() const {
  return static_cast<GridView*>(widget());
}

TDBGrid& AccessibleGrid::Grid() const {
  return View()->Grid();
}

bool AccessibleGrid::Contains(int row, int col) const {
  if (!View()) return false;
  const TDBGrid& grid = Grid();
  return col >= 0 && col < grid.Columns().Count() && row >= -1 && row < grid.RowCount();
}

QString AccessibleGrid::CellName(int row, int col) const {
  if (!Contains(row, col)) return {};
  const TDBGrid& grid = Grid();
  if (row < 0) return ToQStringWithin(grid.Columns()[col]->Title().Caption(), kLongestToldText);
  return ToQStringWithin(grid.CellTextStart(row, col, static_cast<std::size_t>(kLongestToldText)),
                         kLongestToldText);
}

QAccessibleInterface* AccessibleGrid::Cell(int row, int col) const {
  if (!Contains(row, col)) return nullptr;
  const auto found = cells_.find({row, col});
  if (found != cells_.end()) {
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second.id))
      return cell;
  }
  auto* cell = new AccessibleGridCell(View(), row, col);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
  cells_[{row, col}] = Known{id, CellName(row, col)};
  return cell;
}

QAccessibleInterface* AccessibleGrid::CurrentCell() const {
  if (!View()) return nullptr;
  return Cell(Grid().Row(), Grid().Col());
}

QString AccessibleGrid::CurrentDescription() const {
  if (!View()) return {};
  const TDBGrid& grid = Grid();
  QStringList parts;
  const QString state = rowDescription(grid.Row());
  if (!state.isEmpty()) parts << state;
  for (int col = 0; col < grid.Columns().Count(); ++col) {
    if (col == grid.Col()) continue;
    const QString text = CellName(grid.Row(), col);
    parts << CellName(-1, col) + QLatin1Char(' ') +
                 (text.isEmpty() ? QStringLiteral("blank") : text);
  }
  return parts.join(QStringLiteral(", "));
}

void AccessibleGrid::ForgetCellsOutside(int rows, int cols) {
  for (auto it = cells_.begin(); it != cells_.end();) {
    const auto [row, col] = it->first;
    if (row < rows && col < cols) {
      ++it;
      continue;
    }
    QAccessible::deleteAccessibleInterface(it->second.id);
    it = cells_.erase(it);
  }
}

void AccessibleGrid::modelChange(QAccessibleTableModelChangeEvent*) {
  GridView* view = View();
  if (checkPending_ || !view) return;
  checkPending_ = true;
  QMetaObject::invokeMethod(
      view,
      [view] {
        // Also after the listener went away, so that the next change is checked again.
        auto* table = dynamic_cast<AccessibleGrid*>(QAccessible::queryAccessibleInterface(view));
        if (table) table->CheckChanges();
      },
      Qt::QueuedConnection);
}

void AccessibleGrid::CheckChanges() {
  checkPending_ = false;
  GridView* view = View();
  if (!view || !QAccessible::isActive()) return;
  const TDBGrid& grid = Grid();
  const int rows = grid.RowCount();
  const int cols = grid.Columns().Count();
  if (rows != rows_ || cols != cols_) {
    const bool first = rows_ < 0;
    ForgetCellsOutside(rows, cols);
    rows_ = rows;
    cols_ = cols;
    if (!first) Send(this, QAccessible::ObjectReorder);
  }

  // The current row's cells are watched, so that a value looked up again is heard.
  const int row = grid.Row();
  const int col = grid.Col();
  for (int c = 0; c < cols; ++c) Cell(row, c);
  for (auto& [place, known] : cells_) {
    const QString name = CellName(place.first, place.second);
    if (name == known.name) continue;
    known.name = name;
    Send(QAccessible::accessibleInterface(known.id), QAccessible::NameChanged);
  }

  QLineEdit* editor = grid.InplaceEditor();
  const Focus focus = view->hasFocus()                                    ? Focus::Grid
                      : editor && grid.EditorMode() && editor->hasFocus() ? Focus::Editor
                                                                          : Focus::Elsewhere;
  const bool moved = row != focusRow_ || col != focusCol_;
  QAccessibleInterface* focused = nullptr;
  if (focus == Focus::Grid) focused = CurrentCell();
  if (focus == Focus::Editor) focused = QAccessible::queryAccessibleInterface(editor);
  const QString description = CurrentDescription();
  // Qt tells when a widget takes the focus; the table adds which cell holds it, and that the
  // editor now stands on another cell.
  const bool announce = (focus == Focus::Grid && (focus_ != Focus::Grid || moved)) ||
                        (focus == Focus::Editor && focus_ == Focus::Editor && moved);
  if (announce) {
    Send(focused, QAccessible::Focus);
  } else if (focused && description != description_) {
    Send(focused, QAccessible::DescriptionChanged);
  }
  focus_ = focus;
  focusRow_ = row;
  focusCol_ = col;
  description_ = description;
}

void* AccessibleGrid::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int AccessibleGrid::childCount() const {
  if (!View()) return 0;
  const int cols = columnCount();
  return cols + rowCount() * cols;
}

QAccessibleInterface* AccessibleGrid::child(int index) const {
  const int cols = columnCount();
  if (index < 0 || cols == 0) return nullptr;
  if (index < cols) return Cell(-1, index);
  return Cell((index - cols) / cols, (index - cols) % cols);
}

int AccessibleGrid::indexOfChild(const QAccessibleInterface* child) const {
  const auto* cell = dynamic_cast<const AccessibleGridCell*>(child);
  if (!cell) return -1;
  const auto found = cells_.find({cell->rowIndex(), cell->columnIndex()});
  if (found == cells_.end() || QAccessible::accessibleInterface(found->second.id) != child)
    return -1;
  const int cols = columnCount();
  return cols + cell->rowIndex() * cols + cell->columnIndex();
}

QAccessibleInterface* AccessibleGrid::childAt(int x, int y) const {
  if (!View()) return nullptr;
  const TDBGrid& grid = Grid();
  const QPoint point = grid.Viewport()->mapFromGlobal(QPoint(x, y));
  if (!grid.Viewport()->rect().contains(point)) return nullptr;
  for (int row = -1; row < grid.RowCount(); ++row) {
    for (int col = 0; col < grid.Columns().Count(); ++col) {
      if (grid.CellRect(row, col).contains(point)) return Cell(row, col);
    }
  }
  return nullptr;
}

QAccessibleInterface* AccessibleGrid::focusChild() const {
  if (!View()) return nullptr;
  const TDBGrid& grid = Grid();
  QLineEdit* editor = grid.InplaceEditor();
  if (grid.EditorMode() && editor && editor->hasFocus())
    return QAccessible::queryAccessibleInterface(editor);
  return View()->hasFocus() ? CurrentCell() : nullptr;
}

QAccessibleInterface* AccessibleGrid::cellAt(int row, int column) const {
  return row >= 0 ? Cell(row, column) : nullptr;
}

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
  if (!View() || row < 0 || row >= rowCount()) return {};
  return StateWord(Grid().Indicator(row));
}

int AccessibleGrid::selectedRowCount() const {
  return View() ? 1 : 0;
}

int AccessibleGrid::columnCount() const {
  return View() ? Grid().Columns().Count() : 0;
}

int AccessibleGrid::rowCount() const {
  return View() ? Grid().RowCount() : 0;
}

QList<int> AccessibleGrid::selectedRows() const {
  if (!View()) return {};
  return {Grid().Row()};
}

bool AccessibleGrid::isRowSelected(int row) const {
  return View() && row == Grid().Row();
}

// --- AccessibleGridCell ---

AccessibleGridCell::AccessibleGridCell(GridView* view, int row, int col)
    : view_(view), row_(row), col_(col) {}

AccessibleGrid* AccessibleGridCell::Table() const {
  return AccessibleGrid::Of(view_);
}

bool AccessibleGridCell::isValid() const {
  const AccessibleGrid* table = Table();
  return table && table->Contains(row_, col_);
}

bool AccessibleGridCell::IsCurrent() const {
  return row_ >= 0 && view_ && row_ == view_->Grid().Row() && col_ == view_->Grid().Col();
}

bool AccessibleGridCell::EditorHere() const {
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
  if (index != 0 || !EditorHere()) return nullptr;
  return QAccessible::queryAccessibleInterface(view_->Grid().InplaceEditor());
}

int AccessibleGridCell::childCount() const {
  return EditorHere() ? 1 : 0;
}

int AccessibleGridCell::indexOfChild(const QAccessibleInterface* child) const {
  return child && child == this->child(0) ? 0 : -1;
}

QString AccessibleGridCell::text(QAccessible::Text type) const {
  const AccessibleGrid* table = Table();
  if (!table) return {};
  switch (type) {
    case QAccessible::Name:
    case QAccessible::Value:
      return table->CellName(row_, col_);
    case QAccessible::Description:
      return IsCurrent() ? table->CurrentDescription() : QString();
    default:
      return {};
  }
}

QAccessible::Role AccessibleGridCell::role() const {
  return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State AccessibleGridCell::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  const TDBGrid& grid = view_->Grid();
  const QRect place = grid.CellRect(row_, col_);
  if (!grid.Viewport()->rect().intersects(place)) {
    state.invisible = true;
    state.offscreen = true;
  }
  if (row_ < 0) return state;
  state.focusable = true;
  state.selectable = true;
  if (IsCurrent()) {
    state.selected = true;
    state.focused = view_->hasFocus();
  }
  return state;
}

QRect AccessibleGridCell::rect() const {
  if (!isValid()) return {};
  const TDBGrid& grid = view_->Grid();
  const QRect place = grid.CellRect(row_, col_);
  return QRect(grid.Viewport()->mapToGlobal(place.topLeft()), place.size());
}

void* AccessibleGridCell::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableCellInterface)
    return static_cast<QAccessibleTableCellInterface*>(this);
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QStringList AccessibleGridCell::actionNames() const {
  if (row_ < 0 || !isValid()) return {};
  return {setFocusAction()};
}

void AccessibleGridCell::doAction(const QString& actionName) {
  if (actionName != setFocusAction() || row_ < 0 || !isValid()) return;
  const TDBGrid& grid = view_->Grid();
  QWidget* viewport = grid.Viewport();
  if (!IsCurrent()) {
    // The grid's own click: it writes the cell being left and settles the row first.
    const QPointF point = grid.CellRect(row_, col_).center();
    const QPointF global = viewport->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
  }
  if (view_ && !view_->hasFocus() && !(grid.EditorMode() && grid.InplaceEditor()->hasFocus()))
    view_->setFocus(Qt::OtherFocusReason);
}

bool AccessibleGridCell::isSelected() const {
  return IsCurrent();
}

QList<QAccessibleInterface*> AccessibleGridCell::columnHeaderCells() const {
  const AccessibleGrid* table = Table();
  if (!table || row_ < 0) return {};
  if (QAccessibleInterface* header = table->Cell(-1, col_)) return {header};
  return {};
}

QAccessibleInterface* AccessibleGridCell::table() const {
  return Table();
}

}  // namespace ui
