// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LookupListPopup_p.h"

#include <QAbstractSlider>
#include <QScrollBar>
#include <algorithm>

#include "Accessible_p.h"
#include "FivePositionBar_p.h"
#include "LaterReport_p.h"
#include "QtText_p.h"
#include "data/TDataSet.h"
#include "data/TDataSource.h"
#include "data/TField.h"

namespace ui {

// The list's view of the lookup dataset: every change of the records it holds is read again.
class LookupListPopup::Link : public data::TDataLink {
 public:
  // Each notification below ends in a full Refresh, whatever changed, so the window is rebuilt
  // rather than patched.
  explicit Link(LookupListPopup& list) : list_(list) {}
  void ActiveChanged() override { list_.Refresh(); }
  void DataSetChanged() override { list_.Refresh(); }
  void DataSetScrolled(int) override { list_.Refresh(); }
  void RecordChanged(data::TField*) override { list_.Refresh(); }
  void LayoutChanged() override { list_.Refresh(); }

 private:
  // A plain reference is enough: the list owns the link and drops it in Disconnect, which its
  // destructor calls too.
  LookupListPopup& list_;
};

namespace {

constexpr int kMaxRows = 100;

}  // namespace

LookupListPopup::LookupListPopup(QLineEdit& editor, Hooks hooks)
    : DropDownPopup(editor, std::move(hooks)) {
  QScrollBar* bar = ScrollBar();
  FivePositionBar::SetUp(*bar);
  // The signal comes from the user's actions on the bar and not from setValue, so UpdateScrollBar
  // can set the thumb without moving the dataset again.
  connect(bar, &QAbstractSlider::actionTriggered, this,
          [this](int action) { ReportLater(*this, [&] { ScrollAction(action); }); });
  connect(bar, &QAbstractSlider::sliderReleased, this,
          [this, bar] { ReportLater(*this, [&] { ScrollReleased(bar->sliderPosition()); }); });
}

// Detaches while the list is still whole, since the link calls back into Refresh.
LookupListPopup::~LookupListPopup() {
  Disconnect();
}

void LookupListPopup::Open(data::TDataSet& dataSet, const std::string& keyField,
                           const std::string& resultField, data::Variant key, int rows,
                           TypeAhead::Clock clock) {
  // Leaves the previous dataset before its fields are replaced; if a field is not found below, the
  // list is then already disconnected.
  Disconnect();
  keyField_ = dataSet.FieldByName(keyField);
  resultField_ = dataSet.FieldByName(resultField);
  searches_ = resultField_->IsText();
  key_ = std::move(key);
  // Without a bookmark the highlight is known by key_ alone until TakeCurrent sets one.
  highlighted_.reset();
  search_ = TypeAhead(std::move(clock));
  // Must be set before the link is connected, as it is the link's buffer count and Refresh
  // compares the window with it. A request for 0 rows gives 1, one for 500 gives 100.
  rows_ = std::clamp(rows, 1, kMaxRows);
  source_ = std::make_unique<data::TDataSource>(nullptr);
  source_->SetDataSet(&dataSet);
  link_ = std::make_unique<Link>(*this);
  try {
    link_->SetBufferCount(rows_);
    link_->SetDataSource(source_.get());
    // The list shows the products the lookups find, never the file's newer state.
    dataSet.ReadFromSearchCopy();
    if (dataSet.Active()) {
      const bool found = !data::IsNull(key_) && dataSet.Locate(keyField, key_, false);
      if (found)
        highlighted_ = dataSet.Bookmark();
      else
        dataSet.First();
    }
  } catch (...) {
    Disconnect();
    throw;
  }
  // Reads the window at its final position, since the record count on the next line decides
  // whether the scroll bar shows.
  Refresh();
  Popup(Editor().width(), RecordCount() == rows_);
}

void LookupListPopup::Disconnect() {
  // Detached while link_ is still set, so that a notification sent by detaching finds a usable
  // link. The window is emptied last, and key_ is kept, so HighlightedKey still answers after the
  // list has closed.
  if (link_) link_->SetDataSource(nullptr);
  link_.reset();
  source_.reset();
  window_.clear();
}

bool LookupListPopup::Connected() const {
  return link_ && link_->DataSource();
}

void LookupListPopup::Refresh() {
  window_.clear();
  if (link_ && link_->Active() && keyField_ && resultField_) {
    const int count = link_->RecordCount();
    // The fields read whichever buffered record is active, so the loop makes each one active in
    // turn and afterwards puts back the one found here.
    const int current = link_->ActiveRecord();
    for (int i = 0; i < count; ++i) {
      link_->SetActiveRecord(i);
      window_.push_back(
          Row{keyField_->Value(), resultField_->DisplayText(), link_->RecordBookmark(i)});
    }
    link_->SetActiveRecord(current);
  }
  UpdateScrollBar();
  Redraw();
}

void LookupListPopup::UpdateScrollBar() {
  QScrollBar* bar = ScrollBar();
  const bool full = RecordCount() == rows_;
  // Asks whether the bar would show inside the list, which also holds while the popup itself is
  // hidden, when isVisible would be false.
  if (bar->isVisibleTo(this) != full) bar->setVisible(full);
  if (!link_ || !link_->Active()) return;
  const data::TDataSet& dataSet = *link_->DataSet();
  bar->setValue(FivePositionBar::Showing(dataSet.Bof(), dataSet.Eof()));
}

data::Variant LookupListPopup::CurrentKey() const {
  return keyField_->Value();
}

int LookupListPopup::HighlightedRow() const {
  for (int row = 0; row < RecordCount(); ++row) {
    const Row& shown = window_[static_cast<std::size_t>(row)];
    // Once a bookmark is held, only that record matches, even if its neighbours have the same key;
    // before that, the first row with an equal key does.
    if (highlighted_ ? shown.bookmark == highlighted_ : shown.key == key_) return row;
  }
  return -1;
}

QString LookupListPopup::RowText(int row) const {
  if (row < 0 || row >= RecordCount()) return {};
  return ShownText(window_[static_cast<std::size_t>(row)].text, RowsWidth());
}

QString LookupListPopup::RowEntry(int row) const {
  if (row < 0 || row >= RecordCount()) return {};
  return ToQStringWithin(window_[static_cast<std::size_t>(row)].text, kLongestToldText);
}

bool LookupListPopup::IsRowHighlighted(int row) const {
  return row >= 0 && row == HighlightedRow();
}

// Callers must have checked that the link is active.
void LookupListPopup::MoveHighlight(int distance) {
  data::TDataSet& dataSet = *link_->DataSet();
  const int row = HighlightedRow();
  if (row < 0) {
    const bool found = !data::IsNull(key_) && dataSet.Locate(keyField_->FieldName(), key_, false);
    if (!found) dataSet.First();
  } else {
    // MoveBy counts from the active record, which scrolling may have taken away from the
    // highlight. With the highlight in row 2, record 5 active and a distance of 1, it moves by 2 -
    // 5 + 1 = -2, to the record of row 3.
    dataSet.MoveBy(row - link_->ActiveRecord() + distance);
  }
  TakeCurrent();
}

// Called after the dataset has moved. Key and bookmark are taken together, so both describe the
// same record.
void LookupListPopup::TakeCurrent() {
  key_ = CurrentKey();
  highlighted_ = link_->DataSet()->Bookmark();
  Redraw();
}

void LookupListPopup::Key(const QKeyEvent& event) {
  if (!link_ || !link_->Active() || RecordCount() == 0) return;
  data::TDataSet& dataSet = *link_->DataSet();
  // With 7 rows a page is 6 records; with a single row it is still 1, so the page keys keep
  // moving.
  const int page = std::max(1, rows_ - 1);
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      MoveHighlight(-1);
      return;
    case Qt::Key_Down:
    case Qt::Key_Right:
      MoveHighlight(1);
      return;
    case Qt::Key_PageUp:
      MoveHighlight(-page);
      return;
    case Qt::Key_PageDown:
      MoveHighlight(page);
      return;
    case Qt::Key_Home:
      dataSet.First();
      TakeCurrent();
      return;
    case Qt::Key_End:
      dataSet.Last();
      TakeCurrent();
      return;
    case Qt::Key_Backspace:
      search_.Clear();
      return;
    default:
      break;
  }
  if (TypesText(event, kListCommands) && searches_) Search(event.text());
}

void LookupListPopup::Search(const QString& typed) {
  std::optional<std::string> candidate = search_.Candidate(FromQString(typed));
  if (!candidate) return;
  data::TDataSet& dataSet = *link_->DataSet();
  // Returning before Keep leaves the search text as it was: after "ap", an "x" that finds nothing
  // leaves "ap" to be extended by the next character.
  if (!dataSet.Locate(resultField_->FieldName(), data::Variant(*candidate), true)) return;
  search_.Keep(std::move(*candidate));
  TakeCurrent();
}

void LookupListPopup::PressRow(int row) {
  if (!link_ || !link_->Active() || row >= RecordCount()) return;
  // The distance runs from the active record, not from the highlighted one.
  link_->DataSet()->MoveBy(row - link_->ActiveRecord());
  TakeCurrent();
}

void LookupListPopup::WheelLines(int lines) {
  if (!link_ || !link_->Active() || RecordCount() == 0) return;
  const int active = link_->ActiveRecord();
  // Counts from the edge of the window, so that the view moves at once wherever the active record
  // stands. With 7 records and record 2 active, 3 lines down move by 7 - 1 - 2 + 3 = 7, and 3
  // lines up by -2 - 3 = -5. The highlight is not touched.
  link_->DataSet()->MoveBy(lines > 0 ? RecordCount() - 1 - active + lines : -active + lines);
  UpdateScrollBar();
}

void LookupListPopup::ScrollAction(int action) {
  if (!link_ || !link_->Active() || RecordCount() == 0) return;
  data::TDataSet& dataSet = *link_->DataSet();
  const int active = link_->ActiveRecord();
  const int below = RecordCount() - 1 - active;  // records in view below the current one
  const int page = std::max(1, rows_ - 1);
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      // First goes to the top row, then one record beyond it: with record 2 active this is -3.
      dataSet.MoveBy(-active - 1);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      dataSet.MoveBy(below + 1);
      break;
    case QAbstractSlider::SliderPageStepSub:
      dataSet.MoveBy(-active - page);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      dataSet.MoveBy(below + page);
      break;
    case QAbstractSlider::SliderToMinimum:
      dataSet.First();
      break;
    case QAbstractSlider::SliderToMaximum:
      dataSet.Last();
      break;
    default:
      // Dragging the thumb acts when it is dropped (ScrollReleased).
      return;
  }
  // Puts the thumb where the dataset now stands, also when the move changed nothing because it was
  // already at an end.
  UpdateScrollBar();
}

void LookupListPopup::ScrollReleased(int position) {
  const QAbstractSlider::SliderAction action = FivePositionBar::DropAt(position);
  if (action == QAbstractSlider::SliderNoAction) {
    // The drop asks for no move, so the thumb goes back to the place that matches the dataset.
    UpdateScrollBar();
    return;
  }
  ScrollAction(action);
}

}  // namespace ui
