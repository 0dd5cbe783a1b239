// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GridControl_p.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>

#include "Beep_p.h"
#include "CellEditor_p.h"
#include "FivePositionBar_p.h"
#include "GridView_p.h"
#include "LaterReport_p.h"
#include "QtText_p.h"
#include "data/TField.h"
#include "platform/Invariants.h"
#include "platform/Text.h"

namespace ui {
namespace {

// Default width of a column with no field, be it that the name matches none or that the dataset is
// inactive.
constexpr int kUnboundColumnWidth = 64;

// Makes a held record the active one for reading fields, and restores the previous one.
class ActiveRecordScope {
 public:
  // The old record is saved before the body moves the link. The destructor puts it back even when
  // reading a field throws, so painting another row cannot leave the dataset on it.
  ActiveRecordScope(data::TDataLink& link, int record) : link_(link), saved_(link.ActiveRecord()) {
    link_.SetActiveRecord(record);
  }
  ~ActiveRecordScope() { link_.SetActiveRecord(saved_); }
  ActiveRecordScope(const ActiveRecordScope&) = delete;
  ActiveRecordScope& operator=(const ActiveRecordScope&) = delete;

 private:
  data::TDataLink& link_;
  int saved_;
};

}  // namespace

void GridDataLink::ActiveChanged() {
  control_.ActiveChanged();
}
void GridDataLink::EditingChanged() {
  control_.DataChanged();
}
void GridDataLink::DataSetChanged() {
  control_.DataChanged();
}
// The distance is not used, since the whole view is repainted rather than shifted.
void GridDataLink::DataSetScrolled(int) {
  control_.DataChanged();
}
void GridDataLink::RecordChanged(data::TField*) {
  control_.RecordChanged();
}
void GridDataLink::UpdateData() {
  control_.UpdateData();
}
// A changed layout can add or remove fields, so it needs the full path that binds the columns
// again.
void GridDataLink::LayoutChanged() {
  control_.ActiveChanged();
}

// The link only stores the reference, so it may be given this object while it is still being
// built. The view must exist before the editor, whose parent is the view's viewport.
GridControl::GridControl(TDBGrid& owner) : grid(owner), link(*this) {
  view = new GridView(*this);
  editor = new CellEditor(*this, view->viewport());
  editor->hide();
}

GridControl::~GridControl() {
  // Set before the view is deleted, so that notices arriving meanwhile return at once instead of
  // using widgets half gone. The editor goes with the view as its descendant; if Qt has deleted
  // the view already, the pointer is null and delete does nothing.
  destroying_ = true;
  delete view.data();
}

// --- Data ---

data::TDataSetState GridControl::State() const {
  if (const data::TDataSource* source = link.DataSource()) return source->State();
  return data::TDataSetState::dsInactive;
}

int GridControl::HeldRows() const {
  return Active() ? link.RecordCount() : 0;
}

// Row 0 also stands for the blank row of an empty dataset, as RowCount() is at least 1.
int GridControl::CurrentRow() const {
  return HeldRows() > 0 ? link.ActiveRecord() : 0;
}

// Null for any index out of range, so SelectedColumn() is null while col_ is -1.
TColumn* GridControl::Column(int col) const {
  const TDBGridColumns& columns = grid.Columns();
  return col >= 0 && col < columns.Count() ? columns[col] : nullptr;
}

std::string GridControl::CellText(int row, int col) {
  const TColumn* column = Column(col);
  if (!column || !column->Field() || row < 0 || row >= HeldRows()) return {};
  ActiveRecordScope scope(link, row);
  return column->Field()->DisplayText();
}

QString GridControl::ShownCellText(int row, int col, int pixels) {
  const TColumn* column = Column(col);
  if (!column || !column->Field() || row < 0 || row >= HeldRows()) return {};
  ActiveRecordScope scope(link, row);
  return ToQString(column->Field()->TextStart(CharactersWithin(pixels)));
}

std::string GridControl::CellTextStart(int row, int col, std::size_t characters) {
  const TColumn* column = Column(col);
  if (!column || !column->Field() || row < 0 || row >= HeldRows()) return {};
  ActiveRecordScope scope(link, row);
  return column->Field()->TextStart(characters);
}

TIndicatorMark GridControl::Indicator(int row) const {
  // An active but empty dataset still gets a mark, on row 0.
  if (!Active() || row != CurrentRow()) return TIndicatorMark::None;
  switch (State()) {
    case data::TDataSetState::dsEdit:
      return TIndicatorMark::Edit;
    case data::TDataSetState::dsInsert:
      return TIndicatorMark::Insert;
    default:
      return TIndicatorMark::Browse;
  }
}

bool GridControl::IsTabStop(int col) const {
  const TColumn* column = Column(col);
  if (!column || column->ReadOnly() || !column->Field()) return false;
  const data::TField& field = *column->Field();
  if (!field.IsLookup()) return !field.ReadOnly();
  // A lookup column is changed through its key fields, so they decide.
  const std::vector<data::TField*>& keys = field.KeyFieldList();
  return !keys.empty() && std::none_of(keys.begin(), keys.end(),
                                       [](const data::TField* key) { return key->ReadOnly(); });
}

bool GridControl::HasFocus() const {
  return view && (view->hasFocus() || (editor && editor->hasFocus()));
}

// --- Layout ---

void GridControl::BindColumns() {
  // Null while inactive, so each column's field_ is cleared rather than left pointing into a
  // closed dataset.
  const data::TDataSet* dataSet = Active() ? DataSet() : nullptr;
  const TDBGridColumns& columns = grid.Columns();
  const QFontMetrics metrics(view->font());
  const QFontMetrics titleMetrics(grid.TitleFont());
  const bool titles = grid.Options().Has(TDBGridOption::dgTitles);
  for (int i = 0; i < columns.Count(); ++i) {
    TColumn& column = *columns[i];
    column.field_ = dataSet ? dataSet->FindField(column.FieldName()) : nullptr;
    if (!column.field_) {
      column.defaultWidth_ = kUnboundColumnWidth;
      continue;
    }
    // Qt's fonts have no overhang, so the width is that of '0' times the display width.
    int width = metrics.horizontalAdvance(QLatin1Char('0')) * column.field_->DisplayWidth() + 4;
    // The wider of data and title wins: with '0' 7 pixels wide and a display width of 10 the data
    // needs 74, and a caption of 90 raises that to 94.
    if (titles)
      width =
          std::max(width, titleMetrics.horizontalAdvance(ToQString(column.Title().Caption())) + 4);
    column.defaultWidth_ = width;
  }
}

void GridControl::Relayout() {
  if (!view || destroying_) return;
  // Order matters: bound columns give the widths, the widths decide whether a horizontal scroll
  // bar takes height from the rows, and that sets the buffer count. The editor is placed last, on
  // the final geometry.
  BindColumns();
  const int count = grid.Columns().Count();
  // Keeps the current column in range: column 4 of 3 becomes 2, no columns give -1, and -1 becomes
  // 0 once there are columns.
  if (col_ >= count) col_ = count - 1;
  if (col_ < 0 && count > 0) col_ = 0;
  UpdateBufferCount();
  UpdateScrollBars();
  PlaceEditor();
  Repaint();
}

GridGeometry GridControl::Geometry() const {
  const TDBGridOptions options = grid.Options();
  GridGeometry::Settings settings;
  settings.indicator = options.Has(TDBGridOption::dgIndicator);
  settings.titles = options.Has(TDBGridOption::dgTitles);
  settings.colLines = options.Has(TDBGridOption::dgColLines);
  settings.rowLines = options.Has(TDBGridOption::dgRowLines);
  settings.rowFontHeight = QFontMetrics(view->font()).height();
  if (settings.titles) settings.titleFontHeight = QFontMetrics(grid.TitleFont()).height();
  const TDBGridColumns& columns = grid.Columns();
  settings.columnWidths.reserve(static_cast<std::size_t>(columns.Count()));
  for (int i = 0; i < columns.Count(); ++i) settings.columnWidths.push_back(columns[i]->Width());
  settings.scrolled = view->horizontalScrollBar()->value();
  settings.rowCount = RowCount();
  return GridGeometry(std::move(settings));
}

int GridControl::VisibleRows() const {
  // Computed from the widget's own size, so that it is right before the widget is first
  // shown and its viewport laid out.
  const int frame = view->frameWidth();
  const int width = view->width() - 2 * frame - view->verticalScrollBar()->sizeHint().width();
  return Geometry().VisibleRows(width, view->height() - 2 * frame,
                                view->horizontalScrollBar()->sizeHint().height());
}

void GridControl::UpdateBufferCount() {
  // The link is touched only when the number of rows that fit has really changed.
  if (link.BufferCount() != VisibleRows()) link.SetBufferCount(VisibleRows());
}

void GridControl::UpdateScrollBars() {
  if (!view) return;
  QScrollBar* horizontal = view->horizontalScrollBar();
  const int dataArea = view->viewport()->width() - IndicatorPitch();
  horizontal->setRange(0, std::max(0, DataWidth() - dataArea));
  horizontal->setPageStep(std::max(1, dataArea));
  horizontal->setSingleStep(8);

  QScrollBar* vertical = view->verticalScrollBar();
  const data::TDataSet* dataSet = DataSet();
  if (!Active() || !dataSet) {
    vertical->setRange(0, 0);
    return;
  }
  FivePositionBar::SetUp(*vertical);
  vertical->setValue(FivePositionBar::Showing(dataSet->Bof(), dataSet->Eof()));
}

void GridControl::EnsureColumnVisible() {
  if (col_ < 0) return;
  QScrollBar* horizontal = view->horizontalScrollBar();
  // Adding the scroll value back gives the position within the whole row of columns, the same
  // measure the scroll bar uses.
  const int left = ColumnLeft(col_) + horizontal->value() - IndicatorPitch();
  const int right = left + grid.Columns()[col_]->Width();
  const int area = view->viewport()->width() - IndicatorPitch();
  if (left < horizontal->value()) {
    horizontal->setValue(left);
  } else if (right > horizontal->value() + area) {
    // Scrolls just far enough: in an area of 200, a column from 150 to 250 gives 50. A column from
    // 100 to 400 is too wide, so min(100, 200) shows its start.
    horizontal->setValue(std::min(left, right - area));
  }
}

void GridControl::Repaint() {
  if (!view) return;
  view->viewport()->update();
  // Assistive technology hears what changed: the current cell, a cell's text, the row's state.
  if (QAccessible::isActive()) {
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::DataChanged);
    QAccessible::updateAccessibility(&event);
  }
}

// --- Editor ---

void GridControl::OpenEditor(bool selectAll) {
  if (!Active() || !grid.Options().Has(TDBGridOption::dgEditing) || !SelectedColumn()) return;
  if (editorOpen_) {
    // An editor scrolled out of view comes back into view with its text.
    if (editor->isHidden()) EnsureColumnVisible();
    if (!selectAll) editor->end(false);
    return;
  }
  const data::TField* field = SelectedColumn()->Field();
  editor->setFont(view->font());
  cellChanged_ = false;
  // The editor takes the focus before its limit and the cell's text, which both tell a text
  // change: a screen reader that heard the text and caret of an editor it did not yet know as
  // focused takes it as known and stays silent when the focus comes.
  ShowEditor();
  editor->SetLimit(field && field->IsText() && field->Size() > 0 ? field->Size()
                                                                 : CellEditor::kNoLimit);
  editor->Load(EditorTextFromField());
  if (selectAll) {
    editor->SelectWhole();
  } else {
    editor->end(false);
  }
}

void GridControl::ShowEditor() {
  // Set before PlaceEditor, which does nothing for a closed editor.
  editorOpen_ = true;
  listOffered_ = dropDown && dropDown->EditorOpened(*SelectedColumn());
  editor->SetButtonVisible(listOffered_);
  editor->show();
  // Scrolling comes first; otherwise PlaceEditor could find the cell out of view and hide the
  // editor just shown.
  EnsureColumnVisible();
  PlaceEditor();
  if (!editor->isHidden()) editor->setFocus();
  Repaint();
}

void GridControl::CloseEditor() {
  if (!editorOpen_) return;
  // The list hears of it while the editor still counts as open, since no list may be open without
  // it. Unwritten text is not saved here: cellChanged_ stays as it is, and callers write the cell
  // first or let ReturnToCell open it again.
  if (dropDown) dropDown->EditorClosing();
  editorOpen_ = false;
  listOffered_ = false;
  // Also while a message box holds the focus: the window must not give it back to a hidden
  // editor.
  if (editor->hasFocus() || editor->window()->focusWidget() == editor) view->setFocus();
  editor->hide();
  Repaint();
}

void GridControl::ReloadEditor() {
  cellChanged_ = false;
  // The mark is cleared even when the text is left alone. keepEditorText_ is set while a change by
  // the user is starting the edit, and loading then would wipe out that change.
  if (!editorOpen_ || keepEditorText_) return;
  const QString text = EditorTextFromField();
  // Equal text is not loaded again, which keeps the cursor and selection.
  if (editor->text() == text) return;
  editor->Load(text);
  editor->SelectWhole();
}

void GridControl::ReopenRefusedCell() {
  if (!view || destroying_ || !Active() || !view->isVisible()) return;
  // Text the field refused stays in the editor, open on its cell, for the user to correct.
  if (cellChanged_ && !editorOpen_ && SelectedColumn()) {
    ShowEditor();
    editor->end(false);
  }
}

void GridControl::ReturnToCell() {
  if (!view || destroying_ || !Active() || !view->isVisible()) return;
  ReopenRefusedCell();
  QWidget* target = editorOpen_ ? static_cast<QWidget*>(editor) : view;
  if (!target->isActiveWindow()) target->activateWindow();
  target->setFocus(Qt::OtherFocusReason);
}

void GridControl::StrayKey(QKeyEvent& event) {
  if (editorOpen_ || !view) return;
  // The focus moves before the key is handled, so an action of that key that opens the editor can
  // still take it.
  view->setFocus(Qt::OtherFocusReason);
  KeyPress(event);
}

QString GridControl::EditorTextFromField() const {
  const data::TField* field = SelectedColumn() ? SelectedColumn()->Field() : nullptr;
  if (!field || HeldRows() == 0) return {};
  // A stored value may be far longer than the field's size; the editor holds only what its
  // limit lets it, so only that much is read.
  const int limit = editor->Limit();
  return ToQStringWithin(field->TextStart(static_cast<std::size_t>(limit)), limit);
}

void GridControl::PlaceEditor() {
  if (!editorOpen_ || !view) return;
  const QRect cell = CellRect(CurrentRow(), col_);
  editor->setGeometry(cell);
  // The editor shows only while its cell is in view (the horizontal scroll bar can move it
  // out), so that no key reaches a cell the user cannot see.
  const QWidget& viewport = *view->viewport();
  const QRect dataArea(IndicatorPitch(), 0, viewport.width() - IndicatorPitch(), viewport.height());
  const bool inView = dataArea.intersects(cell);
  // Returns when nothing needs to change: in view and shown, or out of view and hidden. Only when
  // both values agree, such as in view but hidden, must the editor be switched.
  if (inView != editor->isHidden()) return;
  if (inView) {
    editor->show();
    // Focus comes back only from the view, so scrolling does not take it from another widget.
    if (view->hasFocus()) editor->setFocus();
  } else {
    if (editor->hasFocus() || editor->window()->focusWidget() == editor) view->setFocus();
    editor->hide();
  }
}

void GridControl::WriteCell() {
  // Without the mark nothing is written, so moving through cells does not rewrite their values.
  if (!cellChanged_ || !editor) return;
  data::TField* field = SelectedColumn() ? SelectedColumn()->Field() : nullptr;
  if (!field) {
    // A column that has lost its field has nowhere to put the text, and a mark left set would be
    // tried again at each write.
    cellChanged_ = false;
    return;
  }
  field->SetAsString(FromQString(editor->text()));
  cellChanged_ = false;
}

bool GridControl::CanEditModify() {
  if (grid.ReadOnly() || !Active() || link.ReadOnly()) return false;
  const TColumn* column = SelectedColumn();
  if (!column || column->ReadOnly() || !column->Field()) return false;
  // A dataset that cannot be modified says why; a read-only field is refused silently.
  DataSet()->CheckUpdatable();
  if (!column->Field()->CanModify()) return false;
  if (!link.Edit()) return false;
  // Set after Edit(), whose notice can reach ReloadEditor and clear the mark; set earlier, it
  // would be lost and the text never written.
  cellChanged_ = true;
  return true;
}

void GridControl::DropDownButtonPressed() {
  if (dropDown && listOffered_) Run([this] { dropDown->ButtonPressed(); });
}

bool GridControl::AcceptCharacters(const QKeyEvent& event) {
  const QString text = event.text();
  // Keys that type no text, or are commands of the grid, are not for the field to judge.
  if (!TypesText(event, kGridCommands)) return true;
  const data::TField* field = SelectedColumn() ? SelectedColumn()->Field() : nullptr;
  // Taken as whole code points, so a character outside the basic plane is tested once and not as
  // two surrogate halves.
  for (char32_t c : text.toUcs4()) {
    if (field && !field->IsValidChar(c)) {
      Beep();
      return false;
    }
  }
  return true;
}

bool GridControl::AcceptChange() {
  // The change was made while a refusal waits or is on screen: the check is not run again
  // for it (LaterReport_p.h).
  if (IsReportPending()) return false;
  bool accepted = false;
  // Beginning to edit tells the grid the row changed; the editor keeps the text the user
  // just gave it.
  keepEditorText_ = true;
  Run([&] { accepted = CanEditModify(); });
  keepEditorText_ = false;
  return accepted;
}

// --- Notifications ---

GridControl::Identity GridControl::CurrentIdentity() const {
  Identity identity;
  // The state is part of the identity, so going from browsing to editing on the same record counts
  // as a change too.
  identity.state = State();
  if (Active() && DataSet()) identity.bookmark = DataSet()->Bookmark();
  return identity;
}

void GridControl::ActiveChanged() {
  if (!view || destroying_) return;
  // With the dataset closed there is no field to write to, so the text and its mark are dropped.
  if (!Active()) {
    CloseEditor();
    cellChanged_ = false;
  }
  // Stored before the layout work, so a notice that arrives during it is compared with the new
  // record.
  shown_ = CurrentIdentity();
  Relayout();
}

void GridControl::DataChanged() {
  if (!view || destroying_) return;
  const Identity now = CurrentIdentity();
  // A notice about the same record in the same state must not overwrite what is being typed; only
  // the scroll bars, the editor's place and the picture are refreshed.
  if (now != shown_) {
    shown_ = now;
    ReloadEditor();
  }
  UpdateScrollBars();
  PlaceEditor();
  Repaint();
}

void GridControl::RecordChanged() {
  if (!view || destroying_) return;
  shown_ = CurrentIdentity();
  // Reloaded without comparing identities, as the values can change while record and state stay
  // the same.
  ReloadEditor();
  Repaint();
}

// --- Checks ---

std::string GridControl::CheckInvariants() const {
  const int columns = grid.Columns().Count();
  // Returns the first rule found broken, or an empty string when all hold. A column of -1 is
  // allowed and means none is current.
  if (col_ < -1 || col_ >= columns)
    return platform::Format("the current column %d is not one of its %d columns", col_, columns);
  if (editorOpen_ && (col_ < 0 || !Active())) return "the editor is open on no current cell";
  if (listOffered_ && !editorOpen_) return "a list is offered while the editor is closed";
  if (cellChanged_ && !editorOpen_)
    return "the cell-changed mark is set while the editor is closed";
  if (dropDown) {
    if (dropDown->IsOpen() && !editorOpen_) return "a list is open while the editor is closed";
    std::string list = dropDown->CheckInvariants();
    if (!list.empty()) return list;
  }
  return {};
}

GridControl::InputScope::InputScope(GridControl& control) : control_(control) {
  ++control_.inputDepth_;
}

GridControl::InputScope::~InputScope() {
  // The count goes down before anything else is tested, so it stays right in builds without
  // checks. Going from 2 to 1 returns; only 1 to 0 checks, because rules may be broken for a
  // moment inside an action, as when the editor closes before its mark is cleared.
  if (--control_.inputDepth_ > 0 || !platform::kCheckInvariants) return;
  const std::string broken = control_.CheckInvariants();
  if (!broken.empty())
    platform::InvariantBroken(control_.grid.Name().empty() ? "TDBGrid" : control_.grid.Name(),
                              broken);
}

}  // namespace ui
