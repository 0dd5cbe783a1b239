// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What a dataset tells its views, through the data links of its enabled data sources: the rows
// changed (DataSetChanged), the held rows shifted (DataSetScrolled), a field of the current row
// changed (RecordChanged), opening, closing, editing began or ended (ActiveChanged,
// EditingChanged), the fields changed (LayoutChanged). Before each, a link's first row is moved
// so that the current row stays among the rows it shows (SyncLink, with the held rows in
// TDataSet.cpp). The dataset's contract is in TDataSet.h.
#include "data/TDataSet.h"

#include <algorithm>

#include "data/TDataSource.h"

namespace data {

void TDataSet::AttachLink(TDataLink* link) {
  links_.push_back(link);
  BufferCountChanged();
}

void TDataSet::DetachLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  BufferCountChanged();
}

std::vector<TDataLink*> TDataSet::EnabledLinks() const {
  std::vector<TDataLink*> links;
  for (TDataLink* link : links_)
    if (link->DataSource() && link->DataSource()->Enabled()) links.push_back(link);
  return links;
}

void TDataSet::NotifyDataSetChanged() {
  PassOnValueReports();
  for (TDataLink* link : EnabledLinks()) {
    SyncLink(*link, 0);
    link->DataSetChanged();
  }
}

void TDataSet::NotifyScrolled(int shift) {
  PassOnValueReports();
  for (TDataLink* link : EnabledLinks()) {
    const int before = link->firstRecord_;
    SyncLink(*link, shift);
    link->DataSetScrolled(link->firstRecord_ + shift - before);
  }
}

void TDataSet::NotifyRecordChanged(TField* field) {
  PassOnValueReports();
  for (TDataLink* link : EnabledLinks()) link->RecordChanged(field);
}

void TDataSet::NotifyLayoutChanged() {
  for (TDataLink* link : EnabledLinks()) link->LayoutChanged();
}

void TDataSet::NotifyStateChanged(bool activeChanged, bool editingChanged) {
  for (TDataLink* link : EnabledLinks()) {
    SyncLink(*link, 0);
    if (activeChanged) link->ActiveChanged();
    if (editingChanged) link->EditingChanged();
  }
}

}  // namespace data
