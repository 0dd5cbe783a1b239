// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's working state and behaviour, behind TDBGrid's public face. GridView (the widget)
// and CellEditor (the in-place editor) forward their events here; GridDataLink forwards the
// dataset's notifications here.
//
// State (see TDBGrid.h for the invariants):
//   editor:  closed --OpenEditor--> open --CloseEditor--> closed
//   mark:    clear --CanEditModify--> set --WriteCell / ReloadEditor / row or field notice--> clear
//   drag:    none --press on a title border--> resize --release--> none
//            none --press on a title--> move pending --pointer moves--> move --release--> none
// Actions started by the user run inside Run(), which hands any error to the error report for
// after the handler (LaterReport_p.h); the dataset's notifications and UpdateData() let errors
// go back to the dataset's caller.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "GridGeometry_p.h"
#include "data/TDataSet.h"
#include "data/TDataSource.h"
#include "ui/TDBGrid.h"

class QKeyEvent;
class QMouseEvent;

namespace ui {

class GridControl;
class GridView;
class CellEditor;

class GridDataLink : public data::TDataLink {
 public:
  explicit GridDataLink(GridControl& control) : control_(control) {}
  void ActiveChanged() override;
  void EditingChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(data::TField* field) override;
  void UpdateData() override;
  void LayoutChanged() override;

 private:
  GridControl& control_;
};

class GridControl {
 public:
  explicit GridControl(TDBGrid& grid);
  ~GridControl();
  GridControl(const GridControl&) = delete;
  GridControl& operator=(const GridControl&) = delete;

  TDBGrid& grid;
  GridDataLink link;
  QPointer<GridView> view;      // owned; Qt may delete it first with its parent window
  QPointer<CellEditor> editor;  // a child of the view's viewport
  std::unique_ptr<CellDropDown> dropDown;

  // --- Data (GridControl.cpp) ---
  data::TDataSet* DataSet() const { return link.DataSet(); }
  bool Active() const { return link.Active(); }
  data::TDataSetState State() const;
  int HeldRows() const;
  int RowsCancelled() const { return rowsCancelled_; }  // see TDBGrid::RowsCancelled
  int CurrentRow() const;
  int RowCount() const { return std::max(1, HeldRows()); }
  TColumn* Column(int col) const;
  TColumn* SelectedColumn() const { return Column(col_); }
  int Col() const { return col_; }
  std::string CellText(int row, int col);
  // The text of a cell as painted in `pixels` of width: only what fits, however long the
  // stored value is.
  QString ShownCellText(int row, int col, int pixels);
  // The first `characters` characters of a cell's text, reading no more of a long value.
  std::string CellTextStart(int row, int col, std::size_t characters);
  TIndicatorMark Indicator(int row) const;
  bool IsTabStop(int col) const;
  bool HasFocus() const;

  // --- Layout (GridControl.cpp) ---
  // Binds the columns, computes widths and metrics, then updates everything that depends on
  // them: the data link's buffer count, the scroll bars, the editor's place and the picture.
  void Relayout();
  void BindColumns();
  // The geometry as the grid's options, fonts, columns, scroll and rows now make it.
  GridGeometry Geometry() const;
  int IndicatorPitch() const { return Geometry().IndicatorPitch(); }
  int TitlePitch() const { return Geometry().TitlePitch(); }
  int RowPitch() const { return Geometry().RowPitch(); }
  int RowCellHeight() const { return Geometry().RowCellHeight(); }
  int TitleCellHeight() const { return Geometry().TitleCellHeight(); }
  int ColLine() const { return Geometry().ColLine(); }
  int RowLine() const { return Geometry().RowLine(); }
  // In viewport coordinates, after horizontal scrolling.
  int ColumnLeft(int col) const { return Geometry().ColumnLeft(col); }
  int DataWidth() const { return Geometry().DataWidth(); }  // every column with its line
  int VisibleRows() const;
  QRect CellRect(int row, int col) const { return Geometry().CellRect(row, col); }
  GridHit HitTest(QPoint point) const { return Geometry().HitTest(point); }
  void UpdateBufferCount();
  void UpdateScrollBars();
  void EnsureColumnVisible();
  void Repaint();

  // --- Editor (GridControl.cpp) ---
  bool EditorOpen() const { return editorOpen_; }
  bool CellChanged() const { return cellChanged_; }
  void OpenEditor(bool selectAll);
  void CloseEditor();
  // Shows the field's edit text again and clears the mark.
  void ReloadEditor();
  // After an action that met an error, at once: the editor is open again on a cell whose text
  // the field refused.
  void ReopenRefusedCell();
  // After that error's message box: as ReopenRefusedCell, and the focus is back on the editor
  // or the grid, in an active window.
  void ReturnToCell();
  // A key that reached the editor while it is closed or hidden belongs to the grid.
  void StrayKey(QKeyEvent& event);
  void PlaceEditor();
  // Writes the editor's text into the current column's field when the mark is set. Raises
  // what the field raises; the mark then stays set.
  void WriteCell();
  bool CanEditModify();
  // CanEditModify for a change the user made to the editor's text, which stays as it is
  // while editing begins; an error of beginning to edit is reported after the event. While a
  // report waits or is on screen the check is not run and the change is refused.
  bool AcceptChange();
  void DropDownButtonPressed();
  // Called by the editor for every key; true when the grid (or a list) took it.
  bool EditorKey(QKeyEvent& event);
  // Whether the characters a key types suit the field; refuses others with a beep.
  bool AcceptCharacters(const QKeyEvent& event);

  // --- Checks (GridControl.cpp) ---
  std::string CheckInvariants() const;
  // Counts the user's actions under way; when the outermost ends, builds that check
  // invariants check the grid's (platform/Invariants.h).
  class InputScope {
   public:
    explicit InputScope(GridControl& control);
    ~InputScope();
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

   private:
    GridControl& control_;
  };

  // --- Notifications (GridControl.cpp) ---
  void ActiveChanged();
  void DataChanged();
  void RecordChanged();
  void UpdateData() { WriteCell(); }

  // --- User actions (GridInput.cpp) ---
  void KeyPress(QKeyEvent& event);
  void MousePress(QMouseEvent& event);
  void MouseMove(QMouseEvent& event);
  void MouseRelease(QMouseEvent& event);
  void Wheel(int steps);
  void FocusLost(int reason);
  void ScrollAction(int action);
  void ScrollReleased(int position);
  void ColumnMoved(int from, int to);
  // While a column is dragged by its title: the boundary where it would land (0 before the
  // first column, Count() after the last), for the drop marker; -1 otherwise. It comes from
  // the same position the drop moves the column to, so the marker shows where it lands.
  int DropBoundary() const;

 private:
  struct Identity {
    data::TDataSetState state = data::TDataSetState::dsInactive;
    std::optional<data::TBookmark> bookmark;
    bool operator==(const Identity&) const = default;
  };
  Identity CurrentIdentity() const;
  // The current cell's edit text as the editor holds it: at most its length limit.
  QString EditorTextFromField() const;
  // Runs a user action; after an error the refused cell opens again (ReopenRefusedCell), the
  // error goes to the error report once the event has been handled, and then the focus
  // returns to the cell (ReturnToCell). Returns false after an error.
  bool Run(const std::function<void()>& action);
  // Opens the editor on the current cell with the text it holds.
  void ShowEditor();
  bool CanAddRows() const;
  bool UntouchedNewRow() const;
  void NextRow();
  void PriorRow();
  // Moves by `distance` records from the current one (settling it first).
  void MoveRows(int distance);
  // Makes the record shown on visible row `row` current, then moves `beyond` records on. The
  // record is aimed at by its identity, found again after the current row is settled; when
  // another program has deleted it, the move goes nowhere.
  void MoveToRow(int row, int beyond);
  void SelectColumn(int col);
  void MoveColumn(int col);  // writes the cell, then makes `col` current
  void Tab(bool forward);
  int NextTabStop(int from, bool forward) const;
  void Enter();
  void Escape();
  // Drops the current row's changes or its untouched new row, counted for RowsCancelled().
  void CancelRow();
  void InsertRow();
  void DeleteRow();
  void LeaveGrid();
  void ClickCell(int row, int col);
  void ClickIndicator(int row);

  enum class Drag { None, Resize, MovePending, Move };
  int col_ = -1;
  bool editorOpen_ = false;
  int inputDepth_ = 0;  // InputScope
  bool listOffered_ = false;
  bool cellChanged_ = false;
  int rowsCancelled_ = 0;
  bool keepEditorText_ = false;  // a change of the editor's text is being checked
  bool destroying_ = false;
  Identity shown_;
  Drag drag_ = Drag::None;
  int dragCol_ = -1;
  int dropCol_ = -1;
  QPoint dragStart_;
  int dragStartWidth_ = 0;
};

}  // namespace ui
