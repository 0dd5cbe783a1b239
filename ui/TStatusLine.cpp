// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/TStatusLine.h"

#include <QAccessible>
#include <QWidget>

#include "Accessible_p.h"
#include "StatusLine_p.h"
#include "data/RecordPosition.h"
#include "data/TADOQuery.h"
#include "data/TDataSet.h"
#include "data/TDataSource.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace ui {

// Shows which sale is current and how many there are, such as "Sale 3 of 1,204". The link turns
// the dataset's notifications into two steps: Recount where the number of rows may have changed,
// then Show; a mere scroll or field change needs Show alone. Show rebuilds the text from the
// dataset's present state, so it can be called at any time, and RecordPosition calls it through
// the callback given to Recount.
class TStatusLine::Link : public data::TDataLink {
 public:
  explicit Link(TStatusLine& line) : line_(line) {}
  void ActiveChanged() override {
    line_.Recount();
    line_.Show();
  }
  void EditingChanged() override {
    // Leaving a new or changed row saved it, or gave it up: the count may have changed.
    if (!Editing()) line_.Recount();
    line_.Show();
  }
  void DataSetChanged() override {
    // The rows were read again (after a save, a delete, or another program's change).
    line_.Recount();
    line_.Show();
  }
  void DataSetScrolled(int) override { line_.Show(); }
  void RecordChanged(data::TField*) override { line_.Show(); }

 private:
  TStatusLine& line_;
};

TStatusLine::TStatusLine(platform::TComponent* owner)
    : TWinControl(owner), widget_(new StatusLineWidget), link_(std::make_unique<Link>(*this)) {
  InstallAccessibility();
}

TStatusLine::~TStatusLine() {
  // The link goes first so that no notification reaches a half-destroyed line, then the position,
  // whose callback calls Show, and last the widget that Show writes to.
  link_.reset();
  position_.reset();
  delete widget_.data();
}

QWidget* TStatusLine::Widget() const {
  return widget_.data();
}

QString TStatusLine::Text() const {
  return widget_->text();
}

// True while a count is possible but its result is not there yet.
bool TStatusLine::Counting() const {
  return position_ && position_->CanCount() && !position_->Count() && link_->Active();
}

void TStatusLine::SetSetting(std::string_view name, const platform::DesignValue& value) {
  if (name == "DataSource") {
    sourceName_ = value.AsIdentifier(name);
  } else {
    TWinControl::SetSetting(name, value);
  }
}

void TStatusLine::ResolveReferences(const platform::TComponent& root) {
  TWinControl::ResolveReferences(root);
  auto* source = dynamic_cast<data::TDataSource*>(root.FindComponent(sourceName_));
  if (!source)
    throw platform::EReadError(
        platform::Format("Error reading %s.DataSource: Component %s not found", Name().c_str(),
                         sourceName_.c_str()));
  link_->SetDataSource(source);
  if (link_->Active()) {
    Recount();
    Show();
  }
}

QString TStatusLine::Grouped(std::uint64_t number) {
  QString digits = QString::number(number);
  // Inserts from the right, so earlier insertions do not shift the places still to come: 1234567
  // becomes 1234,567 at 4 and then 1,234,567 at 1. Up to three digits stay as they are.
  for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
  return digits;
}

// Made on first use and kept until Recount finds the dataset closed. Null when the dataset is not
// a TADOQuery; the line then stays empty.
data::RecordPosition* TStatusLine::Position() {
  auto* query = dynamic_cast<data::TADOQuery*>(link_->DataSet());
  if (!query) return nullptr;
  if (!position_) position_ = std::make_unique<data::RecordPosition>(*query);
  return position_.get();
}

void TStatusLine::Recount() {
  if (!link_->Active()) {
    // Closed: the count under way is interrupted and the connections of the position closed.
    position_.reset();
    return;
  }
  if (data::RecordPosition* position = Position()) position->Recount([this] { Show(); });
}

void TStatusLine::Show() {
  QString text;
  data::TDataSet* dataSet = link_->DataSet();
  if (link_->Active() && dataSet) {
    data::RecordPosition* position = Position();
    std::optional<std::uint64_t> count;
    if (position) count = position->Count();
    const std::optional<data::TBookmark> bookmark = dataSet->Bookmark();
    if (!position || !position->CanCount()) {
      // A table that cannot count (a server's): the line stays empty.
    } else if (dataSet->State() == data::TDataSetState::dsInsert) {
      text = "New sale";
    } else if (!bookmark) {
      // No current record means no sales just when the count is known; until then the line stays
      // empty.
      text = count ? "No sales" : QString();
    } else {
      std::optional<std::uint64_t> number;
      if (position) number = position->NumberOf(*bookmark);
      const std::uint64_t total = count.value_or(0);
      // The number and the count are obtained separately and may disagree: number 12 with a count
      // of 11 shows "Sale 12" without a total.
      if (number && count && *number <= total)
        text = "Sale " + Grouped(*number) + " of " + Grouped(total);
      else if (number)
        text = "Sale " + Grouped(*number);
      else if (count)
        text = "Sale number not known, of " + Grouped(*count);
      else
        text = "Sale number not known";
    }
  }
  // An unchanged text stops here, so a screen reader is not told the same thing again.
  if (text == widget_->text()) return;
  widget_->setText(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(widget_.data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

}  // namespace ui
