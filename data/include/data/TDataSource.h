// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The data source and the link that views hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/TDataSet.h"
#include "platform/TComponent.h"

namespace data {

class TDataLink;

class TDataSource : public platform::TComponent {
 public:
  explicit TDataSource(platform::TComponent* owner);
  ~TDataSource() override;
  const char* ClassName() const override { return "TDataSource"; }

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
  // The dataset's state when enabled, else inactive.
  TDataSetState State() const;
  // A view's request to edit: with AutoEdit and a browsing dataset, begins editing (which
  // inserts on no rows). Returns whether the dataset is now editing or inserting.
  bool Edit();

  // Design settings: DataSet (a reference), Enabled, AutoEdit.
  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  void ResolveReferences(const platform::TComponent& root) override;

  // Used by TDataSet and TDataLink.
  const std::vector<TDataLink*>& Links() const { return links_; }
  void AttachLink(TDataLink* link);
  void DetachLink(TDataLink* link);

 private:
  // Tells the links what changed in the state they see (active, editing) since `before`.
  void NotifyStateSeen(TDataSetState before);
  TDataSet* dataSet_ = nullptr;
  std::string dataSetName_;
  std::vector<TDataLink*> links_;
  bool enabled_ = true;
  bool autoEdit_ = true;
};

// What a view holds to follow a dataset through a data source. The dataset calls the
// virtual notifications; the view overrides the ones it needs.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* dataSource);
  TDataSet* DataSet() const;  // nullptr without a source
  bool Active() const;        // the source is enabled and its dataset open
  bool Editing() const;       // editing or inserting
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Rows this view shows at once; the dataset holds at least that many.
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int count);
  // Rows held now (<= BufferCount); 0 when inactive or empty.
  int RecordCount() const;
  int ActiveRecord() const;
  void SetActiveRecord(int index);
  // The bookmark of the record this view shows at `index`; nothing for an unsaved new row.
  std::optional<TBookmark> RecordBookmark(int index) const;
  bool Eof() const;
  bool Bof() const;
  // Asks the source to begin editing (AutoEdit); false when read-only or refused.
  bool Edit();
  // Hands this view's pending input to its field (calls UpdateData).
  void UpdateRecord();
  int MoveBy(int distance);

  // --- Notifications (defaults do nothing) ---
  virtual void ActiveChanged() {}                    // opened or closed
  virtual void EditingChanged() {}                   // entered or left editing/inserting
  virtual void DataSetChanged() {}                   // held rows read again or replaced
  virtual void DataSetScrolled(int /*distance*/) {}  // held rows shifted by `distance`
  virtual void RecordChanged(TField* /*field*/) {}   // field changed; nullptr: whole row
  virtual void UpdateData() {}                       // hand over pending input now
  virtual void LayoutChanged() {}                    // fields bound or unbound

 private:
  friend class TDataSet;
  TDataSource* dataSource_ = nullptr;
  // The held row shown in this view's first line. The dataset keeps it in place while the
  // current row stays in view, so a view smaller than the dataset's window does not jump.
  int firstRecord_ = 0;
  int bufferCount_ = 1;
  bool readOnly_ = false;
};

}  // namespace data
