// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/TDataSource.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace data {
namespace {

// Joins one dataset to the links that work on it. A source keeps a list of links and registers
// them with whichever dataset it currently has. When the dataset or the enabled flag changes, it
// reads its state before and after, syncs the links, and then notifies them only if the source
// went in or out of inactive or of editing. Links reach the dataset through their source and use
// firstRecord_ to turn their own record indexes into the dataset's. When a design is loaded,
// SetSetting keeps the dataset's name and ResolveReferences later connects the component.
bool IsEditing(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

}  // namespace

TDataSource::TDataSource(platform::TComponent* owner) : platform::TComponent(owner) {}

TDataSource::~TDataSource() {
  // The dataset goes first, while the links still belong to this source, so they hear of the
  // change here; the loop below then finds them already inactive and notifies nobody twice.
  SetDataSet(nullptr);
  // Loops over a copy because SetDataSource(nullptr) calls back into DetachLink, which erases from
  // links_.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SetDataSource(nullptr);
}

TDataSetState TDataSource::State() const {
  return enabled_ && dataSet_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Must be read before dataSet_ changes, because State() is worked out from it.
  const TDataSetState before = State();
  if (dataSet_) {
    for (TDataLink* link : links_) dataSet_->DetachLink(link);
    dataSet_->RemoveSource(*this);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->AddSource(*this);
    for (TDataLink* link : links_) dataSet_->AttachLink(link);
  }
  if (dataSet_)
    for (TDataLink* link : links_) dataSet_->SyncLink(*link, 0);
  NotifyStateSeen(before);
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  const TDataSetState before = State();
  enabled_ = enabled;
  if (dataSet_)
    for (TDataLink* link : links_) dataSet_->SyncLink(*link, 0);
  NotifyStateSeen(before);
}

// `before` is the state the caller read ahead of its change. Going from dsBrowse to dsInactive
// calls ActiveChanged alone, from dsEdit to dsInactive calls both, and swapping one browsing
// dataset for another calls neither.
void TDataSource::NotifyStateSeen(TDataSetState before) {
  const TDataSetState now = State();
  const bool activeChanged =
      (before == TDataSetState::dsInactive) != (now == TDataSetState::dsInactive);
  const bool editingChanged = IsEditing(before) != IsEditing(now);
  for (TDataLink* link : std::vector<TDataLink*>(links_)) {
    if (activeChanged) link->ActiveChanged();
    if (editingChanged) link->EditingChanged();
  }
}

bool TDataSource::Edit() {
  // dsBrowse implies an enabled source with a dataset, so the pointer needs no check. A dataset
  // already in edit or insert is left alone and the result is still true.
  if (autoEdit_ && State() == TDataSetState::dsBrowse) dataSet_->Edit();
  return IsEditing(State());
}

void TDataSource::SetSetting(std::string_view name, const platform::DesignValue& value) {
  if (name == "DataSet") {
    dataSetName_ = value.AsIdentifier(name);
  } else if (name == "Enabled") {
    SetEnabled(value.AsBool(name));
  } else if (name == "AutoEdit") {
    autoEdit_ = value.AsBool(name);
  } else {
    platform::TComponent::SetSetting(name, value);
  }
}

void TDataSource::ResolveReferences(const platform::TComponent& root) {
  platform::TComponent::ResolveReferences(root);
  if (dataSetName_.empty()) return;
  // The cast gives null for a missing component and for one that is no dataset, so both end in the
  // same error.
  auto* dataSet = dynamic_cast<TDataSet*>(root.FindComponent(dataSetName_));
  if (!dataSet) {
    throw platform::EReadError(
        platform::Format("Error reading %s.DataSet: Component '%s' not found", Name().c_str(),
                         dataSetName_.c_str()));
  }
  SetDataSet(dataSet);
}

void TDataSource::AttachLink(TDataLink* link) {
  links_.push_back(link);
  if (dataSet_) dataSet_->AttachLink(link);
}

void TDataSource::DetachLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (dataSet_) dataSet_->DetachLink(link);
}

// --- TDataLink ---

TDataLink::~TDataLink() {
  // Detaches directly instead of through SetDataSource(nullptr), so no change callback runs on a
  // link that is being destroyed.
  if (dataSource_) dataSource_->DetachLink(this);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
  if (dataSource == dataSource_) return;
  const bool wasActive = Active();
  const bool wasEditing = Editing();
  if (dataSource_) dataSource_->DetachLink(this);
  dataSource_ = dataSource;
  firstRecord_ = 0;
  if (dataSource_) {
    dataSource_->AttachLink(this);
    if (TDataSet* dataSet = DataSet()) dataSet->SyncLink(*this, 0);
  }
  if (wasActive != Active()) ActiveChanged();
  if (wasEditing != Editing()) EditingChanged();
}

TDataSet* TDataLink::DataSet() const {
  return dataSource_ ? dataSource_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  return dataSource_ && dataSource_->State() != TDataSetState::dsInactive;
}

bool TDataLink::Editing() const {
  return dataSource_ && IsEditing(dataSource_->State());
}

void TDataLink::SetBufferCount(int count) {
  count = std::max(count, 1);
  if (count == bufferCount_) return;
  bufferCount_ = count;
  if (TDataSet* dataSet = DataSet()) {
    dataSet->BufferCountChanged();
    dataSet->SyncLink(*this, 0);
  }
}

int TDataLink::RecordCount() const {
  if (!Active()) return 0;
  // With 10 rows held, firstRecord_ 7 and a buffer of 5, the link has 3 records; a window starting
  // past the held rows gives 0, not a negative count.
  return std::clamp(DataSet()->HeldRowCount() - firstRecord_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const {
  return Active() ? DataSet()->ActiveRecord() - firstRecord_ : 0;
}

void TDataLink::SetActiveRecord(int index) {
  if (Active()) DataSet()->SetActiveRecord(index + firstRecord_);
}

std::optional<std::int64_t> TDataLink::RecordBookmark(int index) const {
  // The RecordCount() bound also keeps index + firstRecord_ below the dataset's held row count.
  if (!Active() || index < 0 || index >= RecordCount()) return {};
  return DataSet()->RecordBookmark(index + firstRecord_);
}

bool TDataLink::Eof() const {
  return !Active() || DataSet()->Eof();
}
bool TDataLink::Bof() const {
  return !Active() || DataSet()->Bof();
}

bool TDataLink::Edit() {
  if (readOnly_ || !dataSource_) return false;
  return dataSource_->Edit();
}

void TDataLink::UpdateRecord() {
  UpdateData();
}

int TDataLink::MoveBy(int distance) {
  return Active() ? DataSet()->MoveBy(distance) : 0;
}

}  // namespace data
