// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the user's keys, clicks, drags and scroll-bar commands do to the grid and its dataset.
#include "GridControl_p.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "CellEditor_p.h"
#include "FivePositionBar_p.h"
#include "GridView_p.h"
#include "LaterReport_p.h"
#include "QtText_p.h"
#include "platform/MessageBox.h"

namespace ui {
bool GridControl::Run(const std::function<void()>& action) {
  if (ReportLater(*view, action, [this] { ReturnToCell(); })) return true;
  ReopenRefusedCell();
  return false;
}

// A dataset that cannot be modified is not left out here: adding to it is refused with the
// reason, so the user learns why nothing happens.
bool GridControl::CanAddRows() const {
  return !grid.ReadOnly() && grid.Options().Has(TDBGridOption::dgEditing);
}

// A change can be pending in the cell while the dataset still counts as unmodified, so both are
// asked. State() comes first: DataSet() is only dereferenced once the state is dsInsert.
bool GridControl::UntouchedNewRow() const {
  return State() == data::TDataSetState::dsInsert && !DataSet()->Modified() && !cellChanged_;
}

// --- Keys ---

void GridControl::KeyPress(QKeyEvent& event) {
  const InputScope input(*this);
  if (!Active() || IsReportPending()) return;
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  const bool shift = event.modifiers() & Qt::ShiftModifier;
  const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const int last = grid.Columns().Count() - 1;
  const int bottom = HeldRows() - 1;
  switch (event.key()) {
    case Qt::Key_Up:
      Run([&] { ctrl ? MoveToRow(0, 0) : PriorRow(); });
      return;
    case Qt::Key_Down:
      Run([&] { ctrl ? MoveToRow(bottom, 0) : NextRow(); });
      return;
    case Qt::Key_PageUp:
      Run([&] { ctrl ? MoveToRow(0, 0) : MoveRows(-VisibleRows()); });
      return;
    case Qt::Key_PageDown:
      Run([&] { ctrl ? MoveToRow(bottom, 0) : MoveRows(VisibleRows()); });
      return;
    case Qt::Key_Left:
      if (ctrl || col_ > 0) Run([&] { MoveColumn(ctrl ? 0 : col_ - 1); });
      return;
    case Qt::Key_Right:
      if (ctrl || col_ < last) Run([&] { MoveColumn(ctrl ? last : col_ + 1); });
      return;
    case Qt::Key_Home:
      Run([&] {
        if (!ctrl) return MoveColumn(0);
        CloseEditor();
        DataSet()->First();
      });
      return;
    case Qt::Key_End:
      Run([&] {
        if (!ctrl) return MoveColumn(last);
        CloseEditor();
        DataSet()->Last();
      });
      return;
    case Qt::Key_Tab:
      Run([&] { Tab(!shift); });
      return;
    case Qt::Key_Backtab:
      Run([&] { Tab(false); });
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Run([&] { Enter(); });
      return;
    case Qt::Key_F2:
      Run([&] { OpenEditor(false); });
      return;
    case Qt::Key_Escape:
      Run([&] { Escape(); });
      return;
    case Qt::Key_Insert:
      if (plain) Run([&] { InsertRow(); });
      return;
    case Qt::Key_Delete:
      if (ctrl) Run([&] { DeleteRow(); });
      return;
    default:
      break;
  }
  if (!TypesText(event, kGridCommands) && event.key() != Qt::Key_Backspace) return;
  // Opening the editor reads the cell's value, which can fail like any read.
  if (Run([&] { OpenEditor(true); }) && editorOpen_) QCoreApplication::sendEvent(editor, &event);
}

// Sorts the keys that arrive while the cell editor is open. True means the key is used up; false
// leaves it to the editor, as with Left, Right, Home and End, which move the text cursor there
// instead of changing the column.
bool GridControl::EditorKey(QKeyEvent& event) {
  const int key = event.key();
  const bool alt = event.modifiers() & Qt::AltModifier;
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  // These keys may concern the drop-down list even while it is closed; other keys reach it only
  // when it is open.
  const bool listKey = ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) ||
                       key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
  const bool toList = dropDown && (dropDown->IsOpen() || (listOffered_ && listKey));
  // A key the list declines goes on to the switch, so Return can still act as the grid's Enter.
  if (toList && dropDown->Key(event)) return true;
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Alt+Up and Alt+Down belong to the drop-down list; without one they do nothing.
      if (!alt) KeyPress(event);
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      KeyPress(event);
      return true;
    case Qt::Key_Insert:
      // Shift+Insert pastes and Ctrl+Insert copies in the editor.
      if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
      KeyPress(event);
      return true;
    case Qt::Key_Delete:
      // Plain Delete removes text in the editor; with Ctrl it deletes the row, as it does without
      // an editor.
      if (!ctrl) return false;
      KeyPress(event);
      return true;
    case Qt::Key_F2:
      // With the editor already open, F2 drops the selection and puts the cursor after the text,
      // so that typing adds to the text instead of replacing it.
      editor->end(false);
      return true;
    default:
      return false;
  }
}

// --- Rows ---

void GridControl::MoveRows(int distance) {
  if (distance == 0) return;
  CloseEditor();
  link.MoveBy(distance);
}

// Makes the held row `row` current and then goes `beyond` rows further. With row 4 current,
// MoveToRow(0, -1) moves by 0 - 4 - 1 = -5, one row above the top one. A negative row, or the
// current row with nothing beyond, leaves everything as it is, the editor included.
void GridControl::MoveToRow(int row, int beyond) {
  if (row < 0 || (row == CurrentRow() && beyond == 0)) return;
  // Taken before the editor closes and the dataset settles, because after that the number `row`
  // may stand for another record.
  const std::optional<data::TBookmark> target = link.RecordBookmark(row);
  CloseEditor();
  if (!target) {
    // The row shown there is the current unsaved new row (or the blank row of an empty
    // table): nothing else can vanish, so the distance holds.
    link.MoveBy(row - CurrentRow() + beyond);
    return;
  }
  // Settling saves a changed row or drops an untouched new one, which can shift or replace
  // the rows around it; the target is found again by its identity afterwards.
  DataSet()->CheckBrowseMode();
  // CurrentRow() is asked again here, as settling may have changed it too. If the target has gone
  // from row 5 to row 4 and row 2 is now current, the move is 2 plus `beyond`.
  for (int i = 0; i < HeldRows(); ++i) {
    if (link.RecordBookmark(i) == target) {
      link.MoveBy(i - CurrentRow() + beyond);
      return;
    }
  }
  // Another program deleted the row aimed at: the grid stays on the row it was on, which
  // settling has read again together with the rows around it as the file holds them now.
  if (!DataSet()->BookmarkValid(*target)) return;
  // The target still exists but is no longer among the held rows, so no distance to it is known
  // and the bookmark has to be used.
  DataSet()->GotoBookmark(*target);
  link.MoveBy(beyond);
}

void GridControl::NextRow() {
  if (UntouchedNewRow()) {
    // An untouched appended row stays; an untouched inserted one gives way to the row that
    // was current before it.
    if (link.Eof()) return;
    CloseEditor();
    CancelRow();
    return;
  }
  CloseEditor();
  link.MoveBy(1);
  if (link.Eof() && CanAddRows()) DataSet()->Append();
}

void GridControl::PriorRow() {
  if (UntouchedNewRow() && link.Eof()) {
    CloseEditor();
    CancelRow();
    return;
  }
  CloseEditor();
  link.MoveBy(-1);
}

// Enter switches the editor on and off. The cell is written first: if that throws, neither
// CloseEditor nor OpenEditor is reached.
void GridControl::Enter() {
  WriteCell();
  if (editorOpen_) {
    CloseEditor();
  } else {
    OpenEditor(true);
  }
}

void GridControl::Escape() {
  if (cellChanged_) {
    ReloadEditor();
  } else if (link.Editing()) {
    CancelRow();
  }
  CloseEditor();
}

void GridControl::CancelRow() {
  ++rowsCancelled_;
  DataSet()->Cancel();
}

void GridControl::InsertRow() {
  if (!CanAddRows()) return;
  CloseEditor();
  DataSet()->Insert();
}

void GridControl::DeleteRow() {
  data::TDataSet& dataSet = *DataSet();
  if (grid.ReadOnly() || dataSet.IsEmpty()) return;
  // Comes before the question, so the user is not asked to confirm a deletion the dataset then
  // refuses.
  dataSet.CheckUpdatable();
  if (grid.Options().Has(TDBGridOption::dgConfirmDelete)) {
    platform::MessageBoxRequest box;
    box.caption = "Confirm";
    box.text = "Delete record?";
    box.icon = platform::MessageIcon::Question;
    box.buttons = platform::MessageButtons::OkCancel;
    if (platform::ShowMessageBox(box) == platform::MessageAnswer::Cancel) return;
  }
  CloseEditor();
  // The pending change goes with its row; left set, it would count against the row that becomes
  // current next.
  cellChanged_ = false;
  dataSet.Delete();
}

// --- Columns ---

void GridControl::SelectColumn(int col) {
  // Does not write the cell: callers that must keep a change call WriteCell first, as MoveColumn,
  // Tab and ClickCell do. Selecting the column already current leaves the editor open.
  if (col != col_) CloseEditor();
  col_ = col;
  EnsureColumnVisible();
  Repaint();
}

void GridControl::MoveColumn(int col) {
  // If writing throws, col_ is still the old column and the user stays with the value at fault.
  WriteCell();
  SelectColumn(col);
}

// Looks from the column next to `from`, so -1 and the column count are valid starts: with 4
// columns, going back from 4 begins at column 3. The result is -1 when no tab stop lies that way.
int GridControl::NextTabStop(int from, bool forward) const {
  const int step = forward ? 1 : -1;
  for (int col = from + step; col >= 0 && col < grid.Columns().Count(); col += step)
    if (IsTabStop(col)) return col;
  return -1;
}

void GridControl::Tab(bool forward) {
  const int count = grid.Columns().Count();
  if (count == 0) return;
  WriteCell();
  const int next = NextTabStop(col_, forward);
  if (next >= 0) {
    SelectColumn(next);
    return;
  }
  // No tab stop is left in this row, so the row changes: forwards to the first stop of the next
  // row, where NextRow may append one, and backwards to the last stop of the row above.
  if (forward) {
    NextRow();
  } else {
    PriorRow();
  }
  const int wrapped = NextTabStop(forward ? -1 : count, forward);
  // Without a single tab stop the column stays and only the row changes.
  SelectColumn(wrapped >= 0 ? wrapped : col_);
}

// Keeps col_ on the same column after a move. With col_ at 2, moving column 0 to 3 shifts columns
// 1 to 3 left and col_ becomes 1; moving column 3 to 1 shifts it right and col_ becomes 3.
void GridControl::ColumnMoved(int from, int to) {
  if (col_ == from) {
    col_ = to;
  } else if (from < col_ && col_ <= to) {
    --col_;
  } else if (to <= col_ && col_ < from) {
    ++col_;
  }
  Relayout();
}

// --- Mouse ---

void GridControl::ClickCell(int row, int col) {
  // Must be read before MoveToRow and SelectColumn make the clicked cell current, or the first
  // click would already open the editor.
  const bool wasCurrent = row == CurrentRow() && col == col_;
  const std::optional<data::TBookmark> aimed = link.RecordBookmark(row);
  WriteCell();
  CloseEditor();
  MoveToRow(row, 0);
  // The sale clicked is gone (another program deleted it): the click moves nowhere.
  if (aimed && DataSet()->Bookmark() != aimed) return;
  SelectColumn(col);
  if (wasCurrent) OpenEditor(true);
}

void GridControl::ClickIndicator(int row) {
  MoveToRow(row, 0);
}

void GridControl::MousePress(QMouseEvent& event) {
  const InputScope input(*this);
  if (event.button() != Qt::LeftButton || IsReportPending()) return;
  if (!HasFocus()) view->setFocus(Qt::MouseFocusReason);
  const QPoint point = event.position().toPoint();
  const GridHit hit = HitTest(point);
  const bool resizing = grid.Options().Has(TDBGridOption::dgColumnResize);
  switch (hit.kind) {
    case GridHit::TitleBorder:
    case GridHit::Title:
      if (!resizing) return;
      drag_ = hit.kind == GridHit::TitleBorder ? Drag::Resize : Drag::MovePending;
      dragCol_ = hit.col;
      dragStart_ = point;
      dragStartWidth_ = grid.Columns()[hit.col]->Width();
      return;
    case GridHit::Indicator:
      if (Active()) Run([&] { ClickIndicator(hit.row); });
      return;
    case GridHit::Cell:
      if (Active()) Run([&] { ClickCell(hit.row, hit.col); });
      return;
    case GridHit::None:
      return;
  }
}

void GridControl::MouseMove(QMouseEvent& event) {
  const QPoint point = event.position().toPoint();
  switch (drag_) {
    case Drag::Resize:
      // Counted from the width and point at the press, so that rounding or limits do not add up
      // over many events: width 80, pressed at x 200 and now at 230, gives 110.
      grid.Columns()[dragCol_]->SetWidth(dragStartWidth_ + point.x() - dragStart_.x());
      return;
    case Drag::MovePending:
      if ((point - dragStart_).manhattanLength() < QApplication::startDragDistance()) return;
      drag_ = Drag::Move;
      [[fallthrough]];
    case Drag::Move: {
      const int count = grid.Columns().Count();
      // Stands when the pointer is to the right of the last column. Otherwise the first column
      // whose right edge lies beyond the pointer is taken, which is column 0 for a pointer left of
      // them all.
      dropCol_ = count - 1;
      for (int col = 0; col < count; ++col) {
        if (point.x() < ColumnLeft(col) + grid.Columns()[col]->Width() + ColLine()) {
          dropCol_ = col;
          break;
        }
      }
      Repaint();
      return;
    }
    case Drag::None: {
      const bool border = grid.Options().Has(TDBGridOption::dgColumnResize) &&
                          HitTest(point).kind == GridHit::TitleBorder;
      if (border) {
        view->viewport()->setCursor(Qt::SplitHCursor);
      } else {
        view->viewport()->unsetCursor();
      }
      return;
    }
  }
}

// Gives the column boundary where paintEvent draws the drop mark, or -1 when no column is being
// moved. Dragging column 1 to position 3 gives boundary 4; dragging column 3 to position 1 gives
// 1.
int GridControl::DropBoundary() const {
  if (drag_ != Drag::Move || dropCol_ < 0) return -1;
  // Moving a column to position `dropCol_` puts it after that column when it comes from its
  // left, and before it when it comes from its right.
  return dropCol_ > dragCol_ ? dropCol_ + 1 : dropCol_;
}

void GridControl::MouseRelease(QMouseEvent&) {
  const InputScope input(*this);
  const Drag drag = drag_;
  const int from = dragCol_;
  const int to = dropCol_;
  // The drag is over before the columns move, so that whatever Move sets off no longer finds one
  // under way.
  drag_ = Drag::None;
  dragCol_ = dropCol_ = -1;
  if (drag == Drag::Move && to >= 0 && to != from) grid.Columns().Move(from, to);
  Repaint();
}

void GridControl::Wheel(int steps) {
  const InputScope input(*this);
  if (Active() && steps != 0 && !IsReportPending()) Run([&] { MoveRows(-steps); });
}

// --- Focus ---

void GridControl::FocusLost(int reason) {
  const InputScope input(*this);
  if (destroying_ || !view) return;
  Repaint();
  QWidget* now = QApplication::focusWidget();
  // No focus widget, or one inside the grid such as its own editor, means the user has not gone on
  // to another control.
  if (!now || now == view || view->isAncestorOf(now)) return;
  // Another window taking the focus (a message box, a drop-down list) is not leaving the grid.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  LeaveGrid();
}

void GridControl::LeaveGrid() {
  if (!Active()) {
    CloseEditor();
    return;
  }
  const bool left = ReportLater(*view, [this] {
    if (grid.Options().Has(TDBGridOption::dgCancelOnExit) && UntouchedNewRow()) {
      CloseEditor();
      CancelRow();
    } else {
      WriteCell();
      CloseEditor();
    }
  });
  if (left) return;
  // The focus goes back before the report, so that the box gives it back there.
  if (editorOpen_) {
    editor->setFocus(Qt::OtherFocusReason);
  } else {
    view->setFocus(Qt::OtherFocusReason);
  }
}

// --- Vertical scroll bar ---

void GridControl::ScrollAction(int action) {
  const InputScope input(*this);
  if (!Active()) return;
  if (IsReportPending()) {
    UpdateScrollBars();
    return;
  }
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      Run([&] { MoveToRow(0, -1); });
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      Run([&] { MoveToRow(HeldRows() - 1, 1); });
      break;
    case QAbstractSlider::SliderPageStepSub:
      Run([&] { MoveRows(-VisibleRows()); });
      break;
    case QAbstractSlider::SliderPageStepAdd:
      Run([&] { MoveRows(VisibleRows()); });
      break;
    case QAbstractSlider::SliderToMinimum:
      Run([&] {
        CloseEditor();
        DataSet()->First();
      });
      break;
    case QAbstractSlider::SliderToMaximum:
      Run([&] {
        CloseEditor();
        DataSet()->Last();
      });
      break;
    default:
      // Dragging the thumb acts when it is dropped (ScrollReleased).
      return;
  }
  UpdateScrollBars();
}

void GridControl::ScrollReleased(int position) {
  const QAbstractSlider::SliderAction action = FivePositionBar::DropAt(position);
  if (action != QAbstractSlider::SliderNoAction) {
    ScrollAction(action);
    return;
  }
  // Dropped in the middle: the thumb goes back to where the rows stand.
  const InputScope input(*this);
  if (Active()) UpdateScrollBars();
}

}  // namespace ui
