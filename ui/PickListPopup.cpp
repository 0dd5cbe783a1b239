// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PickListPopup_p.h"

#include <QScrollBar>
#include <QStyle>

#include "Accessible_p.h"
#include "QtText_p.h"

namespace ui {

// Shows a window of rows over a borrowed list of entries and moves a highlight through it by key,
// typed text, press or wheel. Open resets the state, Fit derives the rows and the scroll range
// from the entry count, and SetHighlighted scrolls only as far as needed to bring an entry into
// view. The first row in view is kept both in top_ and in the scroll bar, so code that sets the
// bar blocks its signals. While entries are still arriving, Grown refits the list and resumes an
// unanswered search among the new ones.
PickListPopup::PickListPopup(QLineEdit& editor, Hooks hooks)
    : DropDownPopup(editor, std::move(hooks)) {
  connect(ScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    top_ = value;
    Redraw();
  });
}

int PickListPopup::Count() const {
  return content_ ? static_cast<int>(content_->Count()) : 0;
}

void PickListPopup::Open(const PickListContent& content, int dropDownRows, TypeAhead::Clock clock) {
  content_ = &content;
  search_ = TypeAhead(std::move(clock));
  match_ = -1;
  searchWaits_ = false;
  top_ = 0;
  highlighted_ = -1;
  dropDownRows_ = dropDownRows;
  // Comes before the highlight is set, because scrolling an entry into view needs the row count
  // and the bar's range.
  Fit();
  const QString text = Editor().text();
  // An empty editor highlights nothing, even if some entry has an empty value.
  if (!text.isEmpty()) SetHighlighted(content.FindValue(FromQString(text)));
  const bool scrolls = Count() > rows_;
  const int barWidth = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  const int needed = content.WidestEntry(Editor().font()) + 2 * kFrame + 4 + barWidth;
  Popup(std::max(Editor().width(), needed), scrolls);
}

void PickListPopup::Fit() {
  const int count = Count();
  // With 7 rows asked for, 3 entries give 3 rows and 100 give 7 with a range of 0 to 93; an empty
  // list still has one row.
  rows_ = std::max(1, std::min(dropDownRows_, count));
  QScrollBar& bar = *ScrollBar();
  // Without this, setRange could clamp the bar's old value and report it, overwriting top_ before
  // setValue uses it.
  const QSignalBlocker blocker(bar);
  bar.setRange(0, std::max(0, count - rows_));
  bar.setPageStep(rows_);
  bar.setSingleStep(1);
  bar.setValue(top_);
  SetStatus(content_ && content_->Filling()
                ? QStringLiteral("Still filling: %1 entries so far").arg(count)
                : QString());
}

void PickListPopup::Grown(int before) {
  if (!content_) return;
  const int count = Count();
  if (highlighted_ >= count) highlighted_ = -1;
  if (match_ >= count) match_ = -1;
  top_ = std::clamp(top_, 0, std::max(0, count - 1));
  Fit();
  // Repeated because Fit may have changed rows_. With 10 entries, 7 rows and top_ at 9, the bar
  // has silently stopped at 3, and top_ must follow it.
  top_ = std::clamp(top_, 0, std::max(0, count - rows_));
  const bool scrolls = count > rows_;
  const int barWidth = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  const int needed = content_->WidestEntry(Editor().font()) + 2 * kFrame + 4 + barWidth;
  // Never narrower than now, so the list does not shrink while it fills.
  Reshape(std::max(width(), needed), scrolls);
  // Entries already searched are skipped: growing from 1000 to 1500 searches from 1000. A smaller
  // count means the list started over, so all of it is searched.
  const int from = count < before ? 0 : before;
  // What was looked for and not found may be among the new entries.
  if (searchWaits_ && count > from) {
    match_ = content_->FindPrefix(search_.Text(), from);
    if (match_ >= 0) {
      searchWaits_ = false;
      SetHighlighted(match_);
    }
  } else if (highlighted_ < 0 && search_.Text().empty() && count > from) {
    if (const QString text = Editor().text(); !text.isEmpty())
      SetHighlighted(content_->FindValue(FromQString(text), from));
  }
  // Nothing more will come, so an unanswered search stops waiting.
  if (!content_->Filling()) searchWaits_ = false;
  Redraw();
}

QString PickListPopup::RowText(int row) const {
  const int index = top_ + row;
  if (!content_ || index < 0 || index >= Count()) return {};
  return ShownText(content_->Entry(static_cast<std::size_t>(index)), RowsWidth());
}

QString PickListPopup::RowEntry(int row) const {
  const int index = top_ + row;
  if (!content_ || row < 0 || index >= Count()) return {};
  return ToQStringWithin(content_->Entry(static_cast<std::size_t>(index)), kLongestToldText);
}

void PickListPopup::ScrollTo(int top) {
  top_ = std::clamp(top, 0, std::max(0, Count() - rows_));
  const QSignalBlocker blocker(ScrollBar());
  ScrollBar()->setValue(top_);
  Redraw();
}

void PickListPopup::SetHighlighted(int index) {
  // An index outside the list, such as the -1 of a failed search, clears the highlight.
  highlighted_ = index >= 0 && index < Count() ? index : -1;
  if (highlighted_ >= 0) {
    if (highlighted_ < top_) {
      ScrollTo(highlighted_);
    } else if (highlighted_ >= top_ + rows_) {
      // Makes the entry the last row in view: entry 9 with 7 rows puts the top at 3.
      ScrollTo(highlighted_ - rows_ + 1);
    }
  }
  Redraw();
}

void PickListPopup::Key(const QKeyEvent& event) {
  const int last = Count() - 1;
  if (last < 0) return;
  const int from = std::max(highlighted_, 0);
  const int page = std::max(1, rows_ - 1);
  // A key ends the wait for a match, so that a late arrival does not pull the highlight away;
  // Search may start it again.
  searchWaits_ = false;
  switch (event.key()) {
    case Qt::Key_Up:
      SetHighlighted(highlighted_ < 0 ? 0 : std::max(from - 1, 0));
      return;
    case Qt::Key_Down:
      SetHighlighted(highlighted_ < 0 ? 0 : std::min(from + 1, last));
      return;
    case Qt::Key_PageUp:
      SetHighlighted(std::max(from - page, 0));
      return;
    case Qt::Key_PageDown:
      SetHighlighted(std::min(highlighted_ < 0 ? page : from + page, last));
      return;
    case Qt::Key_Home:
      SetHighlighted(0);
      return;
    case Qt::Key_End:
      SetHighlighted(last);
      return;
    case Qt::Key_Backspace:
      search_.Clear();
      // Goes with the text it was found for; the highlight itself stays.
      match_ = -1;
      return;
    default:
      break;
  }
  if (TypesText(event, kListCommands)) Search(event.text());
}

void PickListPopup::Search(const QString& typed) {
  std::optional<std::string> candidate = search_.Candidate(FromQString(typed));
  if (!candidate) return;
  // The first entry that begins with a longer text cannot come before the first one that
  // begins with the text it extends, nor exist when that one had none.
  // While the list fills, the text it extends may simply not have come yet.
  if (search_.Extends() && !(match_ < 0 && content_->Filling())) {
    // If "a" was found at entry 5, "ap" is looked for from 5 on. With no earlier match in a
    // complete list, match_ stays -1 without a scan.
    if (match_ >= 0) match_ = content_->FindPrefix(*candidate, match_);
  } else {
    match_ = content_->FindPrefix(*candidate, 0);
  }
  // Kept even when nothing matches, so that further characters extend it and Grown can look for
  // it.
  search_.Keep(std::move(*candidate));
  searchWaits_ = match_ < 0 && content_->Filling();
  if (match_ >= 0) SetHighlighted(match_);
}

void PickListPopup::PressRow(int row) {
  searchWaits_ = false;
  SetHighlighted(top_ + row);
}

// Moves only the view; the highlight may leave it.
void PickListPopup::WheelLines(int lines) {
  ScrollTo(top_ + lines);
}

}  // namespace ui
