// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// TDBGrid: the data-aware grid. It shows the records of the dataset behind its DataSource, one
// row per record and one column per TColumn, and lets the user move through them, edit cells
// in an in-place editor, insert, append and delete rows. It is a control of the main window
// (a platform::TWinControl owning a custom-painted Qt widget).
//
// Invariants:
//  1. The current row is the dataset's current record. The grid asks its data link to hold as
//     many records as it has fully visible rows and shows held record i on visible row i; it
//     never reads further than that. With a closed or empty dataset it shows one blank row.
//     A move to a row the user pointed at (a click, the top or bottom visible row, the scroll
//     bar's arrows) aims at that row's record, found again after the current row is settled,
//     since settling may drop or save it and so shift the rows around it.
//  2. The current column is a visual position, in [0, Columns().Count()), or -1 without columns.
//  3. The cell editor is closed or open. It opens on F2 (caret after the text), on Enter (text
//     selected, its start in view), on a typed character or Backspace (text selected, then
//     the key is applied), and on a click on the current cell; it closes on Enter, Esc, when
//     another cell or row becomes current and when the focus leaves the grid. A drop-down
//     list (CellDropDown) can be open only while the editor is open. The editor takes input
//     only while it is open and shown over the current cell (it hides while its cell is
//     scrolled out of view); closing it hands the focus to the grid, also while a message box
//     holds it. After an action that met an error, the focus is back on the grid
//     (on the editor when it is open), and a cell whose text the field refused has its editor
//     open again with that text.
//  4. The cell-changed mark is set by an accepted change of the editor's text (CanEditModify),
//     whatever changed it (keys, Qt's editing shortcuts, pasting by key, middle button or
//     context menu, undo, redo, input methods, dropping); a change the check refuses is put
//     back. It is cleared when that text is written into the field, when the editor is reloaded
//     from the field, and on the dataset's row-changed and field-changed notices. While it is set
//     the editor's text is written into the field (TField::SetAsString) before any column
//     change, on Enter, on a click in a data cell, when the dataset asks for pending input
//     (before it saves) and when the focus leaves the grid. Writing a cell never saves a row;
//     the dataset saves a changed row when the user leaves it.
//  5. An error raised by the dataset during an action of the user (writing a cell, saving,
//     cancelling, inserting, appending, deleting) ends that action and goes to the error report
//     (platform::ShowException) once the user's key, click or focus change has been handled,
//     never from inside its handler; the dataset keeps the row in its editing or inserting
//     state. While a report waits or is on screen the grid takes no input and runs no edit
//     check, so one change gives one report.
//  6. While the dataset is not open the grid ignores its keys.
//
// CheckInvariants() checks what the grid's state shows of these (platform/Invariants.h): the
// current column is one of the columns; the editor is open only on a current cell of an open
// dataset; a drop-down list is offered or open only while the editor is; the cell-changed mark
// is set only while the editor is open; and the drop-down list's own invariants. Debug and
// sanitizer builds check after each key, mouse, wheel, focus and scroll-bar action of the user.
//
// Drop-down lists plug in through CellDropDown (SetDropDown): the grid tells the list each time
// the editor opens on a cell, routes Alt+Up, Alt+Down, Enter and Esc (and every key while the
// list is open) to it first, reserves the drop-down button at the editor's right edge, and
// offers the can-modify test and the editor widget (InplaceEditor) for placing the list.
#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/DesignColor.h"
#include "platform/DesignFont.h"
#include "platform/TWinControl.h"
#include "ui/CellDropDown.h"
#include "ui/TColumn.h"

class QLineEdit;
class QScrollBar;

namespace data {
class TDataSource;
}

namespace ui {

class GridControl;

enum class TDBGridOption {
  dgEditing,              // cells can be edited; Insert and Down past the last row add rows
  dgTitles,               // a title row shows each column's caption
  dgIndicator,            // a leftmost column marks the current row
  dgColumnResize,         // titles can be dragged to resize and to move columns
  dgColLines,             // 1-pixel lines between columns
  dgRowLines,             // 1-pixel lines between rows
  dgTabs,                 // Tab and Shift+Tab move between cells instead of leaving the grid
  dgAlwaysShowSelection,  // the current cell is highlighted also without the focus
  dgConfirmDelete,        // Ctrl+Delete asks first
  dgCancelOnExit,         // an untouched new row is dropped when the focus leaves the grid
};

class TDBGridOptions {
 public:
  // dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
  // dgConfirmDelete, dgCancelOnExit.
  static TDBGridOptions Defaults();
  bool Has(TDBGridOption option) const { return (bits_ & Bit(option)) != 0; }
  TDBGridOptions& Include(TDBGridOption option);
  TDBGridOptions& Exclude(TDBGridOption option);

 private:
  static unsigned Bit(TDBGridOption option) { return 1u << static_cast<unsigned>(option); }
  unsigned bits_ = 0;
};

// The mark the indicator column shows for a row.
enum class TIndicatorMark { None, Browse, Edit, Insert };

class TDBGrid : public platform::TWinControl {
 public:
  explicit TDBGrid(platform::TComponent* owner);
  ~TDBGrid() override;
  const char* ClassName() const override { return "TDBGrid"; }
  // The grid's widget; owned by the grid. The form gives it its parent.
  QWidget* Widget() const override;

  // --- Settings ---
  data::TDataSource* DataSource() const;
  // Binds the grid to `source` (nullptr unbinds); the columns bind to its dataset's fields.
  void SetDataSource(data::TDataSource* source);
  TDBGridColumns& Columns() { return columns_; }
  const TDBGridColumns& Columns() const { return columns_; }
  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  QFont TitleFont() const { return titleFont_; }
  platform::TColor TitleFontColor() const { return titleColor_; }
  void SetTitleFont(const QFont& font, platform::TColor color);

  // Design settings: DataSource (a reference), TitleFont.Charset/Color/Height/Name/Style,
  // Columns[i].FieldName/Expanded/ReadOnly/Width, Options, ReadOnly; the rest go to the base.
  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  // Fills DataSource; EReadError when the name is not a data source of `root`.
  void ResolveReferences(const platform::TComponent& root) override;
  // Takes the form's font, and sets the title font to it again.
  void ParentFontChanged(const QFont& font) override;

  // --- For the drop-down lists ---
  // Installs the list seam (nullptr removes it); the grid owns it.
  void SetDropDown(std::unique_ptr<CellDropDown> dropDown);
  // Whether the current cell can be changed: the grid is not read-only, the dataset is open and
  // the data source not read-only, the column is not read-only and has a field that can be
  // modified, and the data source agrees to edit (which may begin editing or insert a row).
  // On success sets the cell-changed mark. Raises what beginning to edit raises, and the
  // dataset's refusal, with its reason, when the dataset cannot be modified at all.
  bool CanEditModify();
  // The in-place editor (hidden while closed): its geometry, font, palette and text place and
  // fill a list.
  QLineEdit* InplaceEditor() const;
  // The column of the current cell, or nullptr without columns.
  TColumn* SelectedColumn() const;

  // --- Inspection (read-only) ---
  // Fully visible data rows, at least 1.
  int VisibleRowCount() const;
  // Rows shown with a record: the records held, or 1 (the blank row) with none.
  int RowCount() const;
  // The current row (a visible row) and column (a visual position).
  int Row() const;
  int Col() const;
  // The text shown in the data cell at visible row `row`, visual column `col`; empty for a
  // blank row or a column without a field.
  std::string CellText(int row, int col) const;
  // Its first `characters` characters, reading no more of a long value.
  std::string CellTextStart(int row, int col, std::size_t characters) const;
  TIndicatorMark Indicator(int row) const;
  // The bookmark of the record visible row `row` shows; nothing for the blank row, an unsaved
  // new row, or a row outside RowCount().
  std::optional<std::int64_t> RowBookmark(int row) const;
  bool EditorMode() const;
  // How many times the user has dropped a row's changes or an untouched new row (Esc, moving
  // off or leaving an untouched new row), so that the drop can be told as what it was.
  int RowsCancelled() const;
  // The first invariant above that does not hold, described; empty when all hold.
  std::string CheckInvariants() const;
  std::string EditorText() const;
  // The editor's length limit in characters; 0 when unlimited.
  int EditorMaxLength() const;
  bool CellChanged() const;
  // Whether the editor shows the drop-down button.
  bool EditorHasButton() const;
  // Heights in pixels: a data row and the title row, each with its line.
  int RowHeight() const;
  int TitleHeight() const;
  // A cell's rectangle in the viewport's coordinates; row -1 is the title row and column -1
  // the indicator column.
  QRect CellRect(int row, int col) const;
  // The widget that shows the cells and receives the mouse.
  QWidget* Viewport() const;
  QScrollBar* VerticalScrollBar() const;
  QScrollBar* HorizontalScrollBar() const;

 private:
  friend class TColumn;
  friend class TColumnTitle;
  friend class TDBGridColumns;
  friend class GridControl;
  // A column was added, renamed, resized or retitled: bind, lay out and repaint.
  void ColumnsChanged();
  void ColumnMoved(int from, int to);

  TDBGridColumns columns_;
  TDBGridOptions options_ = TDBGridOptions::Defaults();
  bool readOnly_ = false;
  QFont titleFont_;
  platform::TColor titleColor_ = platform::clWindowText;
  platform::DesignFont titleDesign_;  // the TitleFont.* settings read so far
  std::string dataSourceName_;
  std::unique_ptr<GridControl> d_;
};

}  // namespace ui
