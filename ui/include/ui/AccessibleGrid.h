// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid as assistive technology sees it: a table whose rows are the rows the grid shows
// (the held records, or the one blank row), with a column-header cell per column.
//
// Children, in order: the column headers (one per column), then the cells row by row. The cells
// are positions, not records: cell (row, col) always tells what visible row `row` shows now.
// They are made the first time something asks for them, kept by (row, column) and handed to
// Qt's registry; they go when the grid shrinks below them and with the grid.
//
// What a cell tells: its name is the cell's text; the current cell is selected, and focused
// while the grid holds the keyboard focus. The current row's cells (and the editor) describe
// the row: its state as the indicator shows it ("editing", "inserting") and the other cells'
// texts, so that a value looked up after the product number changed is heard where the user is.
//
// Events: the grid sends a table-change event whenever it repaints (GridControl::Repaint); the
// table then checks, once the current event is handled (so that it reads the records outside
// the dataset's notifications, as painting does), what changed: a new current cell or the
// focus coming back to the grid (focus event on the cell), a cell text (name changed), the
// focused object's description (description changed), the number of rows or columns
// (children changed).
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <map>
#include <utility>

namespace ui {

class GridView;
class TDBGrid;

class AccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit AccessibleGrid(GridView* view);
  ~AccessibleGrid() override;
  AccessibleGrid(const AccessibleGrid&) = delete;
  AccessibleGrid& operator=(const AccessibleGrid&) = delete;

  // The table of a grid widget, made when missing; nullptr while accessibility is off.
  static AccessibleGrid* Of(QWidget* view);

  TDBGrid& Grid() const;
  // The cell at visible row `row` and visual column `col`; row -1 gives the column's header.
  // nullptr outside the table.
  QAccessibleInterface* Cell(int row, int col) const;
  // The current cell, or nullptr without columns.
  QAccessibleInterface* CurrentCell() const;
  // The text of a cell or a header, however narrow its column (up to kLongestToldText).
  QString CellName(int row, int col) const;
  // What the current row's cells and the editor tell besides their text (see above).
  QString CurrentDescription() const;
  // Whether the grid shows `row`, `col` as a cell (row -1: the header row).
  bool Contains(int row, int col) const;
  // Checks what changed now (normally run once the event that repainted is handled).
  void CheckChanges();

  // --- QAccessibleInterface ---
  void* interface_cast(QAccessible::InterfaceType type) override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  // --- QAccessibleTableInterface ---
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  int columnCount() const override;
  int rowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  // The current row is the selection; it moves with the keys only.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

 private:
  struct Known {
    QAccessible::Id id = 0;
    QString name;  // the text last told
  };
  enum class Focus { Elsewhere, Grid, Editor };
  GridView* View() const;
  void ForgetCellsOutside(int rows, int cols);

  mutable std::map<std::pair<int, int>, Known> cells_;
  bool checkPending_ = false;
  int rows_ = -1;
  int cols_ = -1;
  Focus focus_ = Focus::Elsewhere;
  int focusRow_ = -1;
  int focusCol_ = -1;
  QString description_;
};

// One cell or column header of the grid's table. A data cell's one action, giving it the
// focus (what a screen reader asks when its user moves to the cell by its own commands), makes
// it the current cell the way a click on it does, and gives the grid the focus.
class AccessibleGridCell : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
 public:
  AccessibleGridCell(GridView* view, int row, int col);

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  // The cell editor, while it is open on this cell.
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QRect rect() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  bool isSelected() const override;
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return col_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  AccessibleGrid* Table() const;
  bool IsCurrent() const;
  bool EditorHere() const;

  QPointer<GridView> view_;
  int row_;
  int col_;
};

}  // namespace ui
