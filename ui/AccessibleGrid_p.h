// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid as assistive technology sees it: a table of records, as Qt's table view is a table of
// its model's rows. Each cell object stands for one record and one column, so that when the
// grid scrolls the record under the cursor is a new object and its focus is heard, however
// little the screen changed.
//
// Children, in order: the column headers (one per column), then for each row the grid shows a
// row header (the row's number) and its cells. Cell objects exist only for the records on
// screen: they are made the first time something asks for them, kept by (record, column) and
// handed to Qt's registry; they go when their record leaves the screen, and with the grid. No
// object is ever made for a record the grid does not hold, whatever the table's size.
//
// Row numbers: the dataset does not number its rows, so the table numbers the records it has
// read so far, as Qt's view counts its fetched rows: the first screen after opening starts at
// 0, a screen that shares a record with the last one keeps that record's number, and a jump to
// records never read (Ctrl+End) continues after the highest number given. rowCount() is the
// number of rows read so far. A sequenced dataset gives its own numbers and count instead.
//
// What a cell tells: its name is the cell's text; the current cell is selected, and focused
// while the grid holds the keyboard focus. The current row's cells (and the editor) describe
// the row: its state as the indicator shows it ("editing", "inserting") and the other cells'
// texts, so that a value looked up after the product number changed is heard where the user is.
//
// Events: the grid sends a table-change event whenever it repaints (GridControl::Repaint); the
// table then checks, once the current event is handled (so that it reads the records outside
// the dataset's notifications, as painting does), what changed: a new current record or column,
// or the focus coming back to the grid (the new cell is selected, the old one unselected, then
// the new one focused), a cell text (name changed), the row's state (the current cell is made
// anew and focused, since a screen reader reads a description only with the focus), the
// number of rows or columns (children changed), the row's state while the editor has the focus
// (the editor's name changed, and the new state told as a notification, see AccessibleNotice).
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Accessible_p.h"

namespace ui {

class GridView;
class TDBGrid;

// What a row of the table stands for: the title row, the blank row of an empty table, a saved
// record (by its bookmark) or the one unsaved new row (numbered, so that each new row is a new
// record).
struct GridRecord {
  enum class Kind { Title, Blank, Saved, New };
  Kind kind = Kind::Blank;
  std::int64_t id = 0;
  auto operator<=>(const GridRecord&) const = default;
};

class AccessibleNotice;

class AccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit AccessibleGrid(GridView* view);
  ~AccessibleGrid() override;
  AccessibleGrid(const AccessibleGrid&) = delete;
  AccessibleGrid& operator=(const AccessibleGrid&) = delete;

  // The table of a grid widget, made when missing; nullptr while accessibility is off.
  static AccessibleGrid* Of(QWidget* view);

  TDBGrid& Grid() const;
  // The cell at visible row `row` and visual column `col`; row -1 gives the column's header,
  // column -1 the row's header. nullptr outside the table.
  QAccessibleInterface* Cell(int row, int col) const;
  // What visible row `row` shows (row -1: the title row).
  GridRecord RecordAt(int row) const;
  // The visible row that shows `record`, or -1 when it is not on screen (-1 too for the title).
  int VisibleRowOf(const GridRecord& record) const;
  // The table row number of visible row `row` (see above).
  int RowNumber(int row) const;
  // The current cell, or nullptr without columns.
  QAccessibleInterface* CurrentCell() const;
  // The text of a cell or a header, however narrow its column (up to kLongestToldText); a row
  // header's is the row's number from 1.
  QString CellName(int row, int col) const;
  // What the current row's cells and the editor tell besides their text (see above).
  QString CurrentDescription() const;
  // Whether the grid shows `row`, `col` as a cell (row -1: the header row, col -1: the row
  // headers).
  bool Contains(int row, int col) const;
  // Checks what changed now (normally run once the event that repainted is handled).
  void CheckChanges();
  // Drops the accessible objects of the cell editor and its lists: the next ones are made anew.
  static void RetireEditor(QWidget* editor);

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
  // Reads what the screen shows now: the records and their numbers.
  void ReadScreen();
  void NumberRows();
  void ForgetCellsOf(const std::set<GridRecord>& keep, int cols);
  void Forget(const GridRecord& record);
  // Tells `text` at once as a notification of the table's.
  void Notify(const QString& text);

  mutable std::map<std::pair<GridRecord, int>, Known> cells_;
  bool checkPending_ = false;
  int rows_ = -1;
  int cols_ = -1;
  std::vector<GridRecord> screen_;                 // what each visible row showed at the last check
  std::unordered_map<std::int64_t, int> numbers_;  // row numbers of the saved records on screen
  int top_ = 0;                                    // the number of visible row 0
  int read_ = 0;                                   // rows read so far
  bool inserting_ = false;
  std::int64_t newRows_ = 0;
  Focus focus_ = Focus::Elsewhere;
  GridRecord focusRecord_;
  int focusCol_ = -1;
  QString state_;      // the current row's state word at the last check
  int cancelled_ = 0;  // the grid's RowsCancelled() at the last check
  QString notice_;     // what the last change of the row's state did, told once with the focus
  QString description_;
  QAccessible::Id notification_ = 0;  // the AccessibleNotice, made at its first use
};

// What the table tells once, as a notification shown: the row's new state while the user types
// in the editor. A screen reader reads a focused object's new name or description only when the
// platform's bridge sends the text with the event, which Qt 6.4's does not; a notification
// shown is read whatever has the focus (Orca 43 speaks "notification" and its name). It stands
// beside the table, not among its children (the table's children are its headers and cells),
// as a window stands beside the widget it belongs to.
class AccessibleNotice : public AccessibleLeaf {
 public:
  explicit AccessibleNotice(GridView* view);

  void SetText(const QString& text) { text_ = text; }

  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text type) const override;
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override;
  QRect rect() const override;

 private:
  QPointer<GridView> view_;
  QString text_;
};

// One cell or column header of the grid's table. A data cell's one action, giving it the
// focus (what a screen reader asks when its user moves to the cell by its own commands), makes
// it the current cell the way a click on it does, and gives the grid the focus.
class AccessibleGridCell : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
 public:
  // `col` -1 with a record is the record's row header; the title record gives column headers.
  AccessibleGridCell(GridView* view, GridRecord record, int col);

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
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  int columnIndex() const override { return col_; }
  // The record's row number while it is on screen; -1 for a column header or a record gone.
  int rowIndex() const override;
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  AccessibleGrid* Table() const;
  // The visible row that shows the record: -1 for the title row, -2 when it is not on screen.
  int Row() const;
  bool IsCurrent() const;
  bool EditorHere() const;

  QPointer<GridView> view_;
  GridRecord record_;
  int col_;
};

}  // namespace ui
