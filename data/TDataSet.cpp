// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The dataset core. The state machine and its invariants are listed in TDataSet.h; this file
// adds how the held rows are kept:
//
//  - The held rows are consecutive rows of the engine cursor, in bookmark order, plus at most
//    one new row while inserting. They are read in small runs around the current row
//    (First, Last, After, Before, Fetch); the table is never read whole.
//  - A move inside the held rows reads nothing. A move past either end reads the rows it
//    passes in chunks, keeps the last BufferCount() of them and tells the views how far the
//    held rows shifted (DataSetScrolled). A move to the first or last row, and every post,
//    cancel and delete, reads the held rows again (DataSetChanged): after a post or cancel
//    the current row keeps its place among the held rows, so a view does not jump.
//  - Each row's values are kept per field: data fields as read from their column, lookup
//    fields as computed when the row was read (never searched again when drawn).
//  - The view's order is bookmark order with the rows saved by Insert spliced in where they
//    were typed (order_, ViewOrder_p.h). Every read past the held rows goes through RowsAfter
//    and RowsBefore, which merge the placed rows in and leave them out of their own place, so a
//    new row whose bookmark is the table's largest does not jump to the end nor show twice.
//
// What the views are told of each change is in DataSetNotifications.cpp.
#include "data/TDataSet.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <type_traits>
#include <utility>

#include "BackgroundCopy_p.h"
#include "EngineCall_p.h"
#include "LookupSearch_p.h"
#include "ViewOrder_p.h"
#include "data/TDataSource.h"
#include "engine/Criterion.h"
#include "engine/Recordset.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/Invariants.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "platform/Waiting.h"

static_assert(std::is_same_v<data::TBookmark, engine::Bookmark>,
              "a bookmark of the data layer is the engine's");

namespace data {
namespace {

// Rows read per engine call when a move passes many rows at once.
constexpr std::size_t kMoveChunk = 256;

const engine::Value& NullValue() {
  static const engine::Value null;
  return null;
}

bool IsEditing(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

// A column's value as a field holds it: text is read up to its first NUL.
engine::Value FieldValueFromColumn(const engine::Value& value) {
  if (std::holds_alternative<std::string>(value) || std::holds_alternative<engine::Bytes>(value)) {
    return TField::TextOf(value);
  }
  return value;
}

// Whether a column's value reads differently as a field's: bytes become text, and a text
// ends at an embedded NUL.
bool NeedsFieldForm(const engine::Value& value) {
  if (std::holds_alternative<engine::Bytes>(value)) return true;
  const auto* text = std::get_if<std::string>(&value);
  return text && text->find('\0') != std::string::npos;
}

}  // namespace

// A data field reads its column's value in `row` until it is assigned (or its column's value
// reads differently as a field's); from then on, and for lookup fields always, its value is in
// `values`. A row read from the table is so held without copying its values: a walk of the
// product table costs no more than reading it.
struct TDataSet::HeldRow {
  std::optional<engine::Row> row;  // as read from the table; nothing for an unsaved new row
  // Empty, or one per field in Fields() order: the field's own value, or nothing while the
  // field reads its column in `row`.
  std::vector<std::optional<engine::Value>> values;
  bool lookupsPending = false;  // read by a move, lookups not computed yet
};

class TDataSet::OperationScope {
 public:
  explicit OperationScope(const TDataSet& dataSet) : dataSet_(dataSet) {
    ++dataSet_.operationDepth_;
  }
  ~OperationScope() {
    if (--dataSet_.operationDepth_ > 0 || !platform::kCheckInvariants) return;
    const std::string broken = dataSet_.CheckInvariants();
    if (!broken.empty())
      platform::InvariantBroken(dataSet_.Name().empty() ? dataSet_.ClassName() : dataSet_.Name(),
                                broken);
  }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  const TDataSet& dataSet_;
};

TDataSet::TDataSet(platform::TComponent* owner)
    : platform::TComponent(owner),
      self_(std::make_shared<TDataSet*>(this)),
      order_(std::make_unique<ViewOrder>()) {}

std::string TDataSet::CheckInvariants() const {
  const bool nothingAssigned = !modified_ && assigned_.empty();
  if (!Active()) {
    if (!held_.empty()) return "closed, it holds rows";
    if (!nothingAssigned) return "closed, it has assigned fields";
    return {};
  }
  if (!cursor_) return "open without a cursor";
  if (held_.size() > static_cast<std::size_t>(BufferCount()))
    return platform::Format("it holds %zu rows, more than its buffer of %d", held_.size(),
                            BufferCount());
  if (held_.empty() && (currentRecord_ != 0 || activeRecord_ != 0))
    return "it holds no row but its current record is not the first";
  if (held_.empty() && state_ != TDataSetState::dsBrowse)
    return "it edits or inserts with no row held";
  if (!held_.empty() && currentRecord_ >= held_.size())
    return platform::Format("the current record %zu is outside its %zu held rows", currentRecord_,
                            held_.size());
  if (!held_.empty() &&
      (activeRecord_ < 0 || static_cast<std::size_t>(activeRecord_) >= held_.size()))
    return platform::Format("the active record %d is outside its %zu held rows", activeRecord_,
                            held_.size());
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const bool inserted = state_ == TDataSetState::dsInsert && i == currentRecord_;
    if (inserted && held_[i].row) return "the inserted row has a table row";
    if (!inserted && !held_[i].row) return platform::Format("held row %zu has no table row", i);
  }
  if (state_ == TDataSetState::dsBrowse && !nothingAssigned)
    return "browsing, it has assigned fields or is modified";
  if (modified_ && assigned_.empty()) return "modified with no field assigned";
  if (std::string broken = order_->CheckInvariant(); !broken.empty())
    return "the view's order: " + broken;
  return {};
}

TDataSet::~TDataSet() {
  self_.reset();
  // Datasets whose lookup fields search here close first: their fields would otherwise name
  // a dataset that no longer exists.
  for (TField* client : std::vector<TField*>(lookupClients_)) {
    if (client->DataSet() && client->DataSet()->Active()) client->DataSet()->Close();
    client->LookupDataSet = nullptr;
    client->lookupSource_ = nullptr;
  }
  lookupClients_.clear();
  if (Active()) DoClose();
  for (TField* field : fields_) field->dataSet_ = nullptr;
  fields_.clear();
  for (TDataSource* source : std::vector<TDataSource*>(sources_)) source->SetDataSet(nullptr);
}

// --- Opening and closing ---

void TDataSet::SetActive(bool active) {
  const OperationScope scope(*this);
  if (!active && Active()) {
    DoClose();
    return;
  }
  if (IsLoading()) {
    activeRequested_ = active;
    return;
  }
  if (active && !Active()) DoOpen();
}

void TDataSet::DoOpen() {
  try {
    cursor_ = OpenCursor();
    BindFields();
    std::vector<engine::Row> rows = CallEngine([&] { return cursor_->First(BufferCount()); });
    ReplaceHeld(std::move(rows), 0);
  } catch (...) {
    ReleaseLookupClients();
    held_.clear();
    columns_.clear();
    cursor_.reset();
    throw;
  }
  bof_ = true;
  eof_ = held_.empty();
  PassOnValueReports();
  platform::Trace(Name(), "open");
  SetState(TDataSetState::dsBrowse);
}

void TDataSet::DoClose() {
  ReleaseLookupClients();
  held_.clear();
  background_.reset();
  backgroundColumns_.clear();
  backgroundAdopted_ = false;
  servingCopy_ = false;
  copyFailed_ = false;
  searchClone_.reset();
  searchColumns_.clear();
  earlyAnswers_.clear();
  answeredEarly_ = false;
  passedReports_.clear();
  cursor_.reset();
  columns_.clear();
  assigned_.clear();
  insertAnchor_.reset();
  appending_ = false;
  order_->Clear();
  readPending_ = false;
  pendingAnchor_.reset();
  currentRecord_ = 0;
  activeRecord_ = 0;
  eof_ = true;
  bof_ = true;
  platform::Trace(Name(), "close");
  SetState(TDataSetState::dsInactive);
}

void TDataSet::Loaded() {
  platform::TComponent::Loaded();
  if (!activeRequested_) return;
  try {
    SetActive(true);
  } catch (const std::exception& error) {
    platform::ShowException(error);
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckUpdatable() const {
  if (CanModify()) return;
  const std::string reason = Active() ? cursor_->ReadOnlyReason() : std::string();
  DatabaseError(reason.empty() ? "Cannot modify a read-only dataset"
                               : "Cannot modify a read-only dataset. " + reason);
}

bool TDataSet::CanModify() const {
  return Active() && cursor_->IsUpdatable();
}

void TDataSet::DatabaseError(std::string_view message) const {
  if (Name().empty()) throw platform::EDatabaseError(std::string(message));
  throw platform::EDatabaseError(platform::Format(
      "%s: %.*s", Name().c_str(), static_cast<int>(message.size()), message.data()));
}

void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  const TDataSetState old = state_;
  state_ = state;
  modified_ = false;
  NotifyStateChanged((old == TDataSetState::dsInactive) != (state == TDataSetState::dsInactive),
                     IsEditing(old) != IsEditing(state));
}

// --- Fields ---

void TDataSet::AddField(TField& field) {
  if (Active()) Close();
  fields_.push_back(&field);
  field.dataSet_ = this;
  ForgetFieldNames();
  NotifyLayoutChanged();
}

void TDataSet::RemoveField(TField& field) {
  if (Active()) Close();
  fields_.erase(std::remove(fields_.begin(), fields_.end(), &field), fields_.end());
  ForgetFieldNames();
  assigned_.erase(std::remove(assigned_.begin(), assigned_.end(), &field), assigned_.end());
  field.dataSet_ = nullptr;
  NotifyLayoutChanged();
}

std::size_t TDataSet::FieldIndex(const TField& field) const {
  const auto it = std::find(fields_.begin(), fields_.end(), &field);
  assert(it != fields_.end() && "the field must belong to this dataset");
  return static_cast<std::size_t>(it - fields_.begin());
}

TField* TDataSet::FindField(std::string_view name) const {
  // A walk looks the same few names up for every row: each spelling asked for is remembered
  // with its field until the fields or their names change.
  for (const auto& [spelling, field] : foundFields_)
    if (spelling == name) return field;
  for (TField* field : fields_) {
    if (platform::SameText(field->FieldName(), name)) {
      if (foundFields_.size() == kRememberedNames) foundFields_.erase(foundFields_.begin());
      foundFields_.emplace_back(std::string(name), field);
      return field;
    }
  }
  return nullptr;
}

void TDataSet::ForgetFieldNames() {
  foundFields_.clear();
}

TField* TDataSet::FieldByName(std::string_view name) const {
  if (TField* field = FindField(name)) return field;
  DatabaseError(
      platform::Format("Field '%.*s' not found", static_cast<int>(name.size()), name.data()));
}

void TDataSet::ReadChild(platform::TComponent& child) {
  auto* field = dynamic_cast<TField*>(&child);
  if (!field) {
    platform::TComponent::ReadChild(child);
    return;
  }
  field->SetDataSet(this);
}

void TDataSet::BindFields() {
  const std::vector<engine::ColumnInfo>& columns = cursor_->Columns();
  columns_.assign(fields_.size(), -1);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    TField& field = *fields_[i];
    if (field.IsLookup()) {
      BindLookupField(field);
      continue;
    }
    const auto column =
        std::find_if(columns.begin(), columns.end(), [&](const engine::ColumnInfo& info) {
          return platform::SameText(info.name, field.FieldName());
        });
    if (column == columns.end()) {
      DatabaseError(platform::Format("Field '%s' not found", field.FieldName().c_str()));
    }
    if (!field.AcceptsColumnKind(column->kind)) {
      DatabaseError(platform::Format("Type mismatch for field '%s', expecting: %s actual: %s",
                                     field.FieldName().c_str(), field.TypeName(),
                                     engine::TypeName(column->kind)));
    }
    columns_[i] = static_cast<int>(column - columns.begin());
  }
}

void TDataSet::BindLookupField(TField& field) {
  if (field.KeyFields.empty() || !field.LookupDataSet || field.LookupKeyFields.empty() ||
      field.LookupResultField.empty()) {
    throw platform::EDatabaseError(platform::Format(
        "Lookup information for field '%s' is incomplete", field.FieldName().c_str()));
  }
  // The key settings are read here once; everything after asks the field for what they name.
  std::vector<TField*> keys;
  for (const std::string& name : SplitFieldNames(field.KeyFields))
    keys.push_back(FieldByName(name));
  TDataSet& lookup = *field.LookupDataSet;
  if (!lookup.Active()) lookup.Open();
  std::vector<std::string> lookupKeys;
  for (const std::string& name : SplitFieldNames(field.LookupKeyFields))
    lookupKeys.push_back(lookup.FieldByName(name)->FieldName());
  lookup.FieldByName(field.LookupResultField);
  if (keys.size() != 1 || lookupKeys.size() != 1) {
    throw platform::EDatabaseError(platform::Format(
        "Lookup field '%s' must name one key field in KeyFields and one in LookupKeyFields",
        field.FieldName().c_str()));
  }
  field.keyFieldList_ = std::move(keys);
  field.lookupKeyFieldNames_ = std::move(lookupKeys);
  lookup.AddLookupClient(field);
}

void TDataSet::AddLookupClient(TField& field) {
  if (field.lookupSource_ && field.lookupSource_ != this)
    field.lookupSource_->RemoveLookupClient(field);
  if (std::find(lookupClients_.begin(), lookupClients_.end(), &field) == lookupClients_.end())
    lookupClients_.push_back(&field);
  field.lookupSource_ = this;
}

void TDataSet::RemoveLookupClient(TField& field) {
  lookupClients_.erase(std::remove(lookupClients_.begin(), lookupClients_.end(), &field),
                       lookupClients_.end());
  if (field.lookupSource_ == this) field.lookupSource_ = nullptr;
}

// Through the dataset each field registered with, not LookupDataSet: that setting may have
// been changed or cleared since, and a field left registered would dangle once destroyed.
void TDataSet::ReleaseLookupClients() {
  for (TField* field : fields_) {
    if (field->lookupSource_) field->lookupSource_->RemoveLookupClient(*field);
    field->keyFieldList_.clear();
    field->lookupKeyFieldNames_.clear();
  }
}

void TDataSet::AddSource(TDataSource& source) {
  sources_.push_back(&source);
}

void TDataSet::RemoveSource(TDataSource& source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

// --- Values ---

const engine::Value& TDataSet::ActiveValue(const TField& field) const {
  if (!Active() || activeRecord_ < 0 || static_cast<std::size_t>(activeRecord_) >= held_.size())
    return NullValue();
  return HeldValue(held_[static_cast<std::size_t>(activeRecord_)], FieldIndex(field));
}

void TDataSet::AssignValue(TField& field, const engine::Value& value) {
  const OperationScope scope(*this);
  if (field.ReadOnly()) {
    throw platform::EDatabaseError(
        platform::Format("Field '%s' cannot be modified", field.FieldName().c_str()));
  }
  if (!IsEditing(state_)) DatabaseError("Dataset not in edit or insert mode");
  HeldRow& row = held_[currentRecord_];
  SetHeldValue(row, FieldIndex(field), value);
  if (!field.IsLookup()) {
    if (std::find(assigned_.begin(), assigned_.end(), &field) == assigned_.end())
      assigned_.push_back(&field);
    modified_ = true;
    CalcLookups(row, true);
  }
  NotifyRecordChanged(&field);
}

// --- Held rows ---

const engine::Value& TDataSet::HeldValue(const HeldRow& held, std::size_t field) const {
  if (!held.values.empty() && held.values[field]) return *held.values[field];
  if (columns_[field] >= 0 && held.row)
    return held.row->values[static_cast<std::size_t>(columns_[field])];
  return NullValue();
}

void TDataSet::SetHeldValue(HeldRow& held, std::size_t field, engine::Value value) const {
  if (held.values.empty()) held.values.resize(fields_.size());
  held.values[field] = std::move(value);
}

TDataSet::HeldRow TDataSet::MakeHeldRow(engine::Row row) const {
  HeldRow held;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (columns_[i] < 0) continue;
    const engine::Value& value = row.values[static_cast<std::size_t>(columns_[i])];
    if (NeedsFieldForm(value)) SetHeldValue(held, i, FieldValueFromColumn(value));
  }
  held.row = std::move(row);
  held.lookupsPending = true;
  return held;
}

void TDataSet::ReplaceHeld(std::vector<engine::Row> rows, std::size_t current) {
  std::vector<HeldRow> held;
  held.reserve(rows.size());
  for (engine::Row& row : rows) held.push_back(MakeHeldRow(std::move(row)));
  held_ = std::move(held);
  SetCurrent(held_.empty() ? 0 : std::min(current, held_.size() - 1));
  CalcPendingLookups();
}

void TDataSet::ReadAround(engine::Bookmark bookmark, std::size_t preferredIndex,
                          std::size_t fillTo) {
  const std::size_t count = static_cast<std::size_t>(BufferCount());
  const std::size_t wanted = std::min(fillTo, count);
  // The rows are read again as the file holds them now, not as the cursor read them ahead.
  cursor_->DropReadAhead();
  std::optional<engine::Row> anchor = CallEngine([&] { return cursor_->Fetch(bookmark); });
  if (!anchor) {
    // The row is gone (another program removed it): its neighbour takes its place.
    std::vector<engine::Row> next = RowsAfter(bookmark, 1);
    if (next.empty()) next = RowsBefore(bookmark, 1);
    order_->Forget({bookmark});
    if (next.empty()) {
      ReplaceHeld({}, 0);
      return;
    }
    anchor = std::move(next.front());
  }
  const std::size_t wantBefore = std::min(preferredIndex, count - 1);
  std::vector<engine::Row> before;
  if (wantBefore > 0) before = RowsBefore(anchor->bookmark, wantBefore);
  std::vector<engine::Row> after;
  if (count - 1 > before.size()) after = RowsAfter(anchor->bookmark, count - 1 - before.size());
  const std::size_t read = 1 + before.size() + after.size();
  const std::size_t missing = wanted > read ? wanted - read : 0;
  if (missing > 0 && before.size() == wantBefore) {
    // Near the table's end: fill the window with earlier rows instead.
    const engine::Bookmark first = before.empty() ? anchor->bookmark : before.front().bookmark;
    std::vector<engine::Row> more = RowsBefore(first, missing);
    before.insert(before.begin(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
  }
  const std::size_t current = before.size();
  std::vector<engine::Row> rows = std::move(before);
  rows.push_back(std::move(*anchor));
  rows.insert(rows.end(), std::make_move_iterator(after.begin()),
              std::make_move_iterator(after.end()));
  ReplaceHeld(std::move(rows), current);
}

void TDataSet::ReadAgainAround(engine::Bookmark bookmark) {
  const std::size_t count = static_cast<std::size_t>(BufferCount());
  ReadAround(bookmark, currentRecord_, held_.empty() ? count : held_.size());
}

void TDataSet::SetCurrent(std::size_t index) {
  currentRecord_ = index;
  activeRecord_ = static_cast<int>(index);
}

void TDataSet::CalcPendingLookups() {
  // The keys of the rows about to be shown go to each lookup dataset together, so that it can
  // read them in one go.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const TField& field = *fields_[i];
    if (!field.IsLookup() || !field.LookupDataSet || !field.LookupDataSet->Active()) continue;
    const TField* key = field.KeyField();
    if (!key) continue;
    std::vector<engine::Value> keys;
    for (const HeldRow& row : held_)
      if (row.lookupsPending) keys.push_back(HeldValue(row, FieldIndex(*key)));
    if (!keys.empty())
      field.LookupDataSet->PrepareLookups(field.LookupKeyFieldNames().front(), keys);
  }
  for (HeldRow& row : held_) {
    if (!row.lookupsPending) continue;
    row.lookupsPending = false;
    CalcLookups(row, false);
  }
}

void TDataSet::CalcLookups(HeldRow& row, bool notify) {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i]->IsLookup()) SetHeldValue(row, i, engine::Value{});
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    TField& field = *fields_[i];
    if (!field.IsLookup()) continue;
    TDataSet* lookup = field.LookupDataSet;
    const TField* key = field.KeyField();
    if (lookup && lookup->Active() && key) {
      const engine::Value result =
          lookup->LookupValue(field.LookupKeyFieldNames().front(), HeldValue(row, FieldIndex(*key)),
                              field.LookupResultField);
      if (!engine::IsNull(result)) SetHeldValue(row, i, field.Normalize(TField::TextOf(result)));
    }
    if (notify) NotifyRecordChanged(&field);
  }
}

int TDataSet::BufferCount() const {
  int count = 1;
  for (const TDataLink* link : links_) count = std::max(count, link->BufferCount());
  return count;
}

int TDataSet::HeldRowCount() const {
  return Active() ? static_cast<int>(held_.size()) : 0;
}

void TDataSet::SetActiveRecord(int index) {
  assert(index >= 0 && (held_.empty() || static_cast<std::size_t>(index) < held_.size()) &&
         "the active record must be one of the held rows");
  activeRecord_ = index;
}

void TDataSet::BufferCountChanged() {
  const OperationScope scope(*this);
  if (!Active()) return;
  const std::size_t count = static_cast<std::size_t>(BufferCount());
  const std::size_t before = held_.size();
  // Rows are added only while every held row has a bookmark to read from; an inserted row
  // gets its full window when the insertion ends.
  if (held_.size() < count && !held_.empty() && state_ != TDataSetState::dsInsert) {
    std::vector<engine::Row> after = RowsAfter(held_.back().row->bookmark, count - held_.size());
    for (engine::Row& row : after) held_.push_back(MakeHeldRow(std::move(row)));
    if (held_.size() < count) {
      std::vector<engine::Row> earlier =
          RowsBefore(held_.front().row->bookmark, count - held_.size());
      std::vector<HeldRow> rows;
      for (engine::Row& row : earlier) rows.push_back(MakeHeldRow(std::move(row)));
      held_.insert(held_.begin(), std::make_move_iterator(rows.begin()),
                   std::make_move_iterator(rows.end()));
      SetCurrent(currentRecord_ + rows.size());
    }
    CalcPendingLookups();
  }
  while (held_.size() > count) {
    if (currentRecord_ + 1 < held_.size()) {
      held_.pop_back();
    } else {
      held_.erase(held_.begin());
      SetCurrent(currentRecord_ - 1);
    }
  }
  if (held_.size() != before) NotifyDataSetChanged();
}

// --- Position ---

bool TDataSet::IsEmpty() const {
  return HeldRowCount() == 0;
}

void TDataSet::First() {
  const OperationScope scope(*this);
  CheckBrowseMode();
  std::vector<engine::Row> rows = CallEngine([&] { return cursor_->First(BufferCount()); });
  order_->Clear();
  readPending_ = false;
  ReplaceHeld(std::move(rows), 0);
  bof_ = true;
  eof_ = held_.empty();
  NotifyDataSetChanged();
}

void TDataSet::Last() {
  const OperationScope scope(*this);
  CheckBrowseMode();
  std::vector<engine::Row> rows = CallEngine([&] { return cursor_->Last(BufferCount()); });
  order_->Clear();
  readPending_ = false;
  const std::size_t last = rows.empty() ? 0 : rows.size() - 1;
  ReplaceHeld(std::move(rows), last);
  eof_ = true;
  bof_ = held_.empty();
  NotifyDataSetChanged();
}

int TDataSet::MoveBy(int distance) {
  const OperationScope scope(*this);
  CheckBrowseMode();
  const bool reread = ReadPending();
  distance = std::max(distance, -std::numeric_limits<int>::max());  // so that -distance fits
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) {
    if (reread) NotifyDataSetChanged();
    return 0;
  }
  eof_ = false;
  bof_ = false;
  const std::size_t heldBefore = held_.size();
  int shift = 0;
  int moved = 0;
  if (held_.empty()) {
    (distance > 0 ? eof_ : bof_) = true;
  } else {
    moved = distance > 0 ? MoveForward(distance, shift) : -MoveBackward(-distance, shift);
  }
  CalcPendingLookups();
  if (reread || held_.size() != heldBefore) {
    NotifyDataSetChanged();
  } else {
    NotifyScrolled(shift);
  }
  return moved;
}

int TDataSet::MoveForward(int distance, int& shift) {
  const std::size_t count = static_cast<std::size_t>(BufferCount());
  int moved = 0;
  while (moved < distance) {
    const int inWindow =
        std::min(distance - moved, static_cast<int>(held_.size() - 1 - currentRecord_));
    SetCurrent(currentRecord_ + static_cast<std::size_t>(inWindow));
    moved += inWindow;
    if (moved == distance) break;
    const std::size_t want =
        std::min(static_cast<std::size_t>(distance - moved), std::max(count, kMoveChunk));
    std::vector<engine::Row> rows = RowsAfter(held_.back().row->bookmark, want);
    const std::size_t got = rows.size();
    for (engine::Row& row : rows) held_.push_back(MakeHeldRow(std::move(row)));
    SetCurrent(held_.size() - 1);
    moved += static_cast<int>(got);
    if (held_.size() > count) {
      const std::size_t drop = held_.size() - count;
      held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
      SetCurrent(currentRecord_ - drop);
      shift += static_cast<int>(drop);
    }
    if (got < want) {
      eof_ = true;
      break;
    }
  }
  return moved;
}

int TDataSet::MoveBackward(int distance, int& shift) {
  const std::size_t count = static_cast<std::size_t>(BufferCount());
  int moved = 0;
  while (moved < distance) {
    const int inWindow = std::min(distance - moved, static_cast<int>(currentRecord_));
    SetCurrent(currentRecord_ - static_cast<std::size_t>(inWindow));
    moved += inWindow;
    if (moved == distance) break;
    const std::size_t want =
        std::min(static_cast<std::size_t>(distance - moved), std::max(count, kMoveChunk));
    std::vector<engine::Row> rows = RowsBefore(held_.front().row->bookmark, want);
    const std::size_t got = rows.size();
    std::vector<HeldRow> earlier;
    earlier.reserve(got);
    for (engine::Row& row : rows) earlier.push_back(MakeHeldRow(std::move(row)));
    held_.insert(held_.begin(), std::make_move_iterator(earlier.begin()),
                 std::make_move_iterator(earlier.end()));
    SetCurrent(0);
    moved += static_cast<int>(got);
    shift -= static_cast<int>(got);
    if (held_.size() > count) held_.resize(count);
    if (got < want) {
      bof_ = true;
      break;
    }
  }
  return moved;
}

std::optional<engine::Bookmark> TDataSet::Bookmark() const {
  if (!Active() || held_.empty() || !held_[currentRecord_].row) return std::nullopt;
  return held_[currentRecord_].row->bookmark;
}

std::optional<engine::Bookmark> TDataSet::RecordBookmark(int index) const {
  if (!Active() || index < 0 || static_cast<std::size_t>(index) >= held_.size()) return {};
  const std::optional<engine::Row>& row = held_[static_cast<std::size_t>(index)].row;
  if (!row) return {};
  return row->bookmark;
}

void TDataSet::GotoBookmark(engine::Bookmark bookmark) {
  const OperationScope scope(*this);
  CheckBrowseMode();
  if (!CallEngine([&] { return cursor_->Fetch(bookmark); })) DatabaseError("Record not found");
  ReadAround(bookmark, static_cast<std::size_t>(BufferCount() - 1) / 2,
             static_cast<std::size_t>(BufferCount()));
  readPending_ = false;
  bof_ = false;
  eof_ = false;
  NotifyDataSetChanged();
}

bool TDataSet::BookmarkValid(engine::Bookmark bookmark) {
  CheckActive();
  return CallEngine([&] { return cursor_->Fetch(bookmark); }).has_value();
}

bool TDataSet::Locate(std::string_view fieldName, const engine::Value& value, bool partialNoCase) {
  const OperationScope scope(*this);
  CheckBrowseMode();
  const TField* field = FieldByName(fieldName);
  const int column = columns_[FieldIndex(*field)];
  if (column < 0) return false;
  const auto index = static_cast<std::size_t>(column);
  std::optional<engine::Row> row = CallEngine([&] {
    return partialNoCase ? cursor_->LocatePrefix(index, TField::TextOf(value))
                         : cursor_->Locate(index, value);
  });
  if (!row) return false;
  ReadAround(row->bookmark, static_cast<std::size_t>(BufferCount() - 1) / 2,
             static_cast<std::size_t>(BufferCount()));
  readPending_ = false;
  bof_ = false;
  eof_ = false;
  NotifyDataSetChanged();
  return true;
}

// --- Editing cycle ---

void TDataSet::UpdateRecord() {
  const OperationScope scope(*this);
  if (!IsEditing(state_)) return;
  for (TDataLink* link : EnabledLinks()) link->UpdateData();
}

void TDataSet::CheckBrowseMode() {
  const OperationScope scope(*this);
  CheckActive();
  if (!IsEditing(state_)) return;
  UpdateRecord();
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void TDataSet::Edit() {
  const OperationScope scope(*this);
  if (IsEditing(state_)) return;
  CheckActive();
  CheckBrowseMode();
  if (readPending_) {
    const std::optional<engine::Bookmark> meant = Bookmark();
    ReadPending();
    NotifyDataSetChanged();
    // Another program removed the row meant: there is nothing to edit, and the views now show
    // the rows as they are.
    if (Bookmark() != meant) return;
  }
  if (IsEmpty()) {
    Insert();
    return;
  }
  CheckUpdatable();
  CurrentTableRow();
  assigned_.clear();
  CalcLookups(held_[currentRecord_], false);
  SetState(TDataSetState::dsEdit);
  NotifyRecordChanged(nullptr);
}

void TDataSet::Insert() {
  const OperationScope scope(*this);
  CheckBrowseMode();
  CheckUpdatable();
  if (ReadPending()) NotifyDataSetChanged();
  insertAnchor_ = Bookmark();
  appending_ = false;
  insertFailed_ = false;
  HeldRow fresh;
  const std::size_t index = held_.empty() ? 0 : currentRecord_;
  held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(index), std::move(fresh));
  // The window keeps its size: the row pushed off its end is read again later.
  if (held_.size() > static_cast<std::size_t>(BufferCount())) held_.pop_back();
  SetCurrent(index);
  assigned_.clear();
  SetState(TDataSetState::dsInsert);
  eof_ = false;
  bof_ = false;
  NotifyDataSetChanged();
}

void TDataSet::Append() {
  const OperationScope scope(*this);
  CheckBrowseMode();
  CheckUpdatable();
  const auto count = static_cast<std::size_t>(BufferCount());
  std::vector<engine::Row> rows = CallEngine([&] { return cursor_->Last(count); });
  order_->Clear();
  readPending_ = false;
  insertAnchor_ = rows.empty() ? std::nullopt : std::optional(rows.back().bookmark);
  appending_ = true;
  insertFailed_ = false;
  // The table's last rows, then the new row: one fewer table row when the window is full.
  if (rows.size() == count) rows.erase(rows.begin());
  ReplaceHeld(std::move(rows), 0);
  HeldRow fresh;
  held_.push_back(std::move(fresh));
  SetCurrent(held_.size() - 1);
  assigned_.clear();
  SetState(TDataSetState::dsInsert);
  eof_ = true;
  bof_ = false;
  NotifyDataSetChanged();
}

void TDataSet::Post() {
  const OperationScope scope(*this);
  if (!IsEditing(state_)) DatabaseError("Dataset not in edit or insert mode");
  UpdateRecord();
  HeldRow& row = held_[currentRecord_];
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!fields_[i]->IsLookup() && fields_[i]->Required() && engine::IsNull(HeldValue(row, i))) {
      throw platform::EDatabaseError(
          platform::Format("Field '%s' must have a value", fields_[i]->FieldName().c_str()));
    }
  }
  std::vector<engine::Assignment> assignments;
  // A column the engine cannot write is handed over too: the save is refused naming it,
  // rather than reporting success for a value that was never written.
  for (TField* field : assigned_) {
    const std::size_t i = FieldIndex(*field);
    assignments.push_back({static_cast<std::size_t>(columns_[i]), HeldValue(row, i)});
  }
  engine::Row stored;
  if (state_ == TDataSetState::dsInsert) {
    // The same new row saved again goes as such, so that a save the server may have committed
    // is never made twice, whatever the user changed since.
    stored = CallEngine([&] {
      try {
        return insertFailed_ ? cursor_->InsertAgain(assignments) : cursor_->Insert(assignments);
      } catch (const engine::Error&) {
        insertFailed_ = true;
        throw;
      }
    });
  } else if (!assignments.empty()) {
    const engine::Row& original = CurrentTableRow();
    try {
      stored = cursor_->Update(original, assignments);
    } catch (const engine::RowConflictError& error) {
      // The user's values stay in the row being edited, but saving them again cannot succeed:
      // the message says how to go on.
      const engine::Bookmark bookmark = original.bookmark;
      const bool gone = RowIsGone(bookmark);
      ReadAroundEdited(bookmark);
      throw platform::EOleException(
          std::string(error.what()) +
          (gone ? ". Press Esc to see the sales as they are now"
                : ". Press Esc to see its current values, then make your change again"));
    } catch (const engine::Error& error) {
      throw platform::EOleException(error.what());
    }
  } else {
    stored = CurrentTableRow();
  }
  if (state_ == TDataSetState::dsInsert && !appending_ && insertAnchor_)
    order_->Place(stored.bookmark, *insertAnchor_);
  assigned_.clear();
  insertAnchor_.reset();
  SetState(TDataSetState::dsBrowse);
  // The save is committed, so the post has succeeded: reporting a failure now would make the
  // user save the row again. When the rows around it cannot be read at this moment (a lock
  // held past the wait, an I/O error), the saved row is held alone; the next move reads on.
  try {
    ReadAgainAround(stored.bookmark);
  } catch (const platform::EOleException&) {
    ReplaceHeld({std::move(stored)}, 0);
  }
  NotifyDataSetChanged();
}

void TDataSet::Cancel() {
  const OperationScope scope(*this);
  if (!IsEditing(state_)) return;
  const bool inserting = state_ == TDataSetState::dsInsert;
  const std::optional<engine::Bookmark> anchor = inserting ? insertAnchor_ : Bookmark();
  // The held values go before anything is read: whether or not the read below succeeds, the
  // views show only rows and values the file held.
  DropHeldValues();
  assigned_.clear();
  insertAnchor_.reset();
  SetState(TDataSetState::dsBrowse);
  try {
    if (anchor) {
      ReadAgainAround(*anchor);
    } else {
      ReplaceHeld(CallEngine([&] { return cursor_->First(BufferCount()); }), 0);
    }
  } catch (const platform::EOleException& error) {
    readPending_ = true;
    pendingAnchor_ = anchor;
    NotifyDataSetChanged();
    throw platform::EOleException("The change was undone, but the sales could not be read again: " +
                                  error.Message() + ". They are read again at the next move");
  }
  readPending_ = false;
  NotifyDataSetChanged();
}

void TDataSet::Delete() {
  const OperationScope scope(*this);
  CheckActive();
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) DatabaseError("Cannot perform this operation on an empty dataset");
  const engine::Row original = CurrentTableRow();
  try {
    cursor_->Delete(original);
  } catch (const engine::RowConflictError& error) {
    // The held row is out of date, so deleting it again would fail again: the row is read
    // as the file holds it now, dropping any change held for it (it was to go anyway).
    if (state_ == TDataSetState::dsEdit) DropHeldValues();
    assigned_.clear();
    SetState(TDataSetState::dsBrowse);
    std::string advice;
    try {
      ReadAgainAround(original.bookmark);
      readPending_ = false;
      advice = Bookmark() == original.bookmark
                   ? ". Its current values are shown now; delete it again if it should still go"
                   : ". It is no longer shown";
    } catch (const platform::EOleException&) {
      readPending_ = true;
      pendingAnchor_ = original.bookmark;
      advice = ". The sales are read again at the next move";
    }
    bof_ = held_.empty();
    eof_ = held_.empty();
    NotifyDataSetChanged();
    throw platform::EOleException(error.what() + advice);
  } catch (const engine::Error& error) {
    throw platform::EOleException(error.what());
  }
  assigned_.clear();
  SetState(TDataSetState::dsBrowse);
  // As for a post: the deletion is committed, so a failure to read the rows around it now
  // only leaves the other held rows in place until the next move reads again.
  try {
    std::vector<engine::Row> next = RowsAfter(original.bookmark, 1);
    if (next.empty()) next = RowsBefore(original.bookmark, 1);
    order_->Forget({original.bookmark});
    if (next.empty()) {
      ReplaceHeld({}, 0);
    } else {
      ReadAgainAround(next.front().bookmark);
    }
    readPending_ = false;
  } catch (const platform::EOleException&) {
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(currentRecord_));
    SetCurrent(held_.empty() ? 0 : std::min(currentRecord_, held_.size() - 1));
    readPending_ = true;
    pendingAnchor_ = original.bookmark;
  }
  bof_ = held_.empty();
  eof_ = held_.empty();
  NotifyDataSetChanged();
}

void TDataSet::DropHeldValues() {
  if (state_ == TDataSetState::dsInsert) {
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(currentRecord_));
    SetCurrent(held_.empty() ? 0 : std::min(currentRecord_, held_.size() - 1));
    return;
  }
  HeldRow& held = held_[currentRecord_];
  held = MakeHeldRow(CurrentTableRow());
  CalcPendingLookups();
}

void TDataSet::ReadAroundEdited(engine::Bookmark bookmark) {
  const auto count = static_cast<std::size_t>(BufferCount());
  try {
    const std::vector<engine::Row> before =
        RowsBefore(bookmark, std::min(currentRecord_, count - 1));
    const std::vector<engine::Row> after = RowsAfter(bookmark, count - 1 - before.size());
    std::vector<HeldRow> held;
    held.reserve(before.size() + 1 + after.size());
    for (const engine::Row& row : before) held.push_back(MakeHeldRow(row));
    const std::size_t current = held.size();
    held.push_back(std::move(held_[currentRecord_]));
    for (const engine::Row& row : after) held.push_back(MakeHeldRow(row));
    held_ = std::move(held);
    SetCurrent(current);
  } catch (const platform::EOleException&) {
    return;  // the other rows stay as they were read; Esc reads them again
  }
  CalcPendingLookups();
  NotifyDataSetChanged();
}

bool TDataSet::ReadPending() {
  if (!readPending_) return false;
  std::optional<engine::Bookmark> anchor = Bookmark();
  if (!anchor) anchor = pendingAnchor_;
  if (anchor) {
    ReadAgainAround(*anchor);
  } else {
    ReplaceHeld(CallEngine([&] { return cursor_->First(BufferCount()); }), 0);
  }
  readPending_ = false;
  pendingAnchor_.reset();
  bof_ = held_.empty();
  eof_ = held_.empty();
  return true;
}

const engine::Row& TDataSet::CurrentTableRow() const {
  const bool held = currentRecord_ < held_.size() && held_[currentRecord_].row;
  assert(held && "a row that is not being inserted is a table row");
  if (!held) DatabaseError("Record not found");
  return *held_[currentRecord_].row;
}

bool TDataSet::RowIsGone(engine::Bookmark bookmark) {
  try {
    return !CallEngine([&] { return cursor_->Fetch(bookmark); });
  } catch (const platform::EOleException&) {
    return false;
  }
}

// --- The view's order ---

namespace {

// The table's rows as the dataset's cursor reads them, engine failures raised as the data
// layer's.
class CursorRows : public ViewOrder::Table {
 public:
  explicit CursorRows(engine::Recordset& cursor) : cursor_(cursor) {}
  std::vector<engine::Row> First(std::size_t count) override {
    return CallEngine([&] { return cursor_.First(count); });
  }
  std::vector<engine::Row> After(engine::Bookmark bookmark, std::size_t count) override {
    return CallEngine([&] { return cursor_.After(bookmark, count); });
  }
  std::vector<engine::Row> Before(engine::Bookmark bookmark, std::size_t count) override {
    return CallEngine([&] { return cursor_.Before(bookmark, count); });
  }
  std::optional<engine::Row> Fetch(engine::Bookmark bookmark) override {
    return CallEngine([&] { return cursor_.Fetch(bookmark); });
  }

 private:
  engine::Recordset& cursor_;
};

}  // namespace

std::vector<engine::Row> TDataSet::RowsAfter(engine::Bookmark bookmark, std::size_t count) {
  CursorRows table(*cursor_);
  return order_->RowsAfter(table, bookmark, count);
}

std::vector<engine::Row> TDataSet::RowsBefore(engine::Bookmark bookmark, std::size_t count) {
  CursorRows table(*cursor_);
  return order_->RowsBefore(table, bookmark, count);
}

// --- Lookups ---

namespace {

// The background read's result, waited for while the window paints, and says that it waits
// for the server when the worker does.
BackgroundCopy::Result& WaitFor(BackgroundCopy& copy) {
  return copy.Wait(platform::WhileWaiting, platform::WhileWaitingForServer,
                   platform::ServerWaitOver);
}

// The name of a lookup readied early: the key column and the criterion.
std::string EarlyName(int keyColumn, const std::string& criterion) {
  return std::to_string(keyColumn) + ':' + criterion;
}

}  // namespace

engine::Value TDataSet::LookupValue(const std::string& keyField, const engine::Value& key,
                                    const std::string& resultField) {
  try {
    if (!Active()) return {};
    CheckBrowseMode();
    const TField* keyFieldObject = FieldByName(keyField);
    const TField* resultFieldObject = FieldByName(resultField);
    const int resultColumn = columns_[FieldIndex(*resultFieldObject)];
    if (resultColumn < 0) return {};
    const int keyColumn = columns_[FieldIndex(*keyFieldObject)];
    if (!searchClone_ && background_ && background_->Done()) AdoptBackground();
    if (!searchClone_ && keyColumn >= 0 &&
        (copyFailed_ || (!earlyAnswers_.empty() && !(background_ && background_->Done())))) {
      const std::string criterion = LookupCriterion(*keyFieldObject, key);
      auto early = earlyAnswers_.find(EarlyName(keyColumn, criterion));
      if (early == earlyAnswers_.end() && copyFailed_) {
        early = earlyAnswers_
                    .emplace(EarlyName(keyColumn, criterion),
                             ReadOnItsOwn(static_cast<std::size_t>(keyColumn), criterion))
                    .first;
      }
      if (early != earlyAnswers_.end()) {
        answeredEarly_ = !copyFailed_;
        PassOnValueReports();
        if (!early->second) return {};
        return FieldValueFromColumn(early->second->values[static_cast<std::size_t>(resultColumn)]);
      }
    }
    engine::Clone& copy = SearchCopy();
    const int searchResult = searchColumns_[static_cast<std::size_t>(resultColumn)];
    const int searchKey = keyColumn >= 0 ? searchColumns_[static_cast<std::size_t>(keyColumn)] : -1;
    if (searchResult < 0) return {};
    const std::string sort = LookupSortText(keyField);
    if (copy.Sort() != sort) copy.SetSort(sort);
    // A key longer than any the lookup table could match finds nothing: the search, which
    // would copy, parse and fold the whole key, is not made.
    if (searchKey >= 0) {
      const std::optional<std::size_t> longest =
          copy.LongestEqualText(static_cast<std::size_t>(searchKey));
      if (longest && KeyTextLongerThan(*keyFieldObject, key, *longest)) {
        PassOnValueReports();
        return {};
      }
    }
    const std::optional<std::size_t> found = copy.Find(LookupCriterion(*keyFieldObject, key));
    PassOnValueReports();
    if (!found) return {};
    return FieldValueFromColumn(copy.ValueAt(*found, static_cast<std::size_t>(searchResult)));
  } catch (const std::exception&) {
    // A lookup that cannot be made shows an empty value; it never reports.
    PassOnValueReports();
    return {};
  }
}

void TDataSet::PrepareLookups(const std::string& keyField, const std::vector<engine::Value>& keys) {
  try {
    if (!Active() || searchClone_ || IsEditing(state_)) return;
    // The copy is begun at the first search; it is read meanwhile.
    StartBackground({});
    if (background_ && background_->Done()) AdoptBackground();
    if (searchClone_) return;
    // Without a copy coming, each key is read on its own, and kept.
    if (!copyFailed_ && (!background_ || background_->Done())) return;
    const TField* keyFieldObject = FindField(keyField);
    if (!keyFieldObject) return;
    const int keyColumn = columns_[FieldIndex(*keyFieldObject)];
    if (keyColumn < 0) return;
    std::vector<std::string> names;
    std::vector<engine::Value> literals;
    for (const engine::Value& key : keys) {
      const std::string criterion = LookupCriterion(*keyFieldObject, key);
      std::string name = EarlyName(keyColumn, criterion);
      if (earlyAnswers_.count(name) || std::find(names.begin(), names.end(), name) != names.end())
        continue;
      // The value the copy's search would compare with, as it reads the criterion.
      literals.push_back(engine::Criterion::Parse(criterion).literal);
      names.push_back(std::move(name));
    }
    if (names.empty()) return;
    const auto column = static_cast<std::size_t>(keyColumn);
    const bool firstRows = earlyAnswers_.empty();
    auto answers = CallEngine([&] { return cursor_->LocateIndexed(column, literals); });
    std::vector<std::size_t> unanswered;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (answers[i])
        earlyAnswers_.emplace(names[i], std::move(*answers[i]));
      else
        unanswered.push_back(i);
    }
    // Without an index only the first rows shown are searched so; later ones take the copy.
    if (!unanswered.empty() && (firstRows || copyFailed_)) {
      std::vector<engine::Value> rest;
      for (std::size_t i : unanswered) rest.push_back(literals[i]);
      auto rows = CallEngine([&] { return cursor_->LocateEach(column, rest); });
      for (std::size_t j = 0; j < unanswered.size(); ++j)
        earlyAnswers_.emplace(names[unanswered[j]], std::move(rows[j]));
    }
    PassOnValueReports();
  } catch (const std::exception&) {
    // The lookups of those keys search the copy instead.
    PassOnValueReports();
  }
}

std::optional<engine::Row> TDataSet::ReadOnItsOwn(std::size_t keyColumn,
                                                  const std::string& criterion) {
  const std::vector<engine::Value> literal{engine::Criterion::Parse(criterion).literal};
  auto indexed = CallEngine([&] { return cursor_->LocateIndexed(keyColumn, literal); });
  if (indexed.front()) return std::move(*indexed.front());
  return CallEngine([&] { return cursor_->Locate(keyColumn, literal.front()); });
}

engine::Clone& TDataSet::SearchCopy() {
  if (!searchClone_) {
    AdoptBackground();
    if (copyFailed_) DatabaseError("The copy of the table for the lookups could not be read");
    if (!searchClone_) {
      try {
        searchClone_ = CallEngine([&] { return cursor_->OpenClone(); });
      } catch (const std::exception& error) {
        // Made again at every search, a copy that cannot be made would cost a whole read each
        // time: the lookups read each key on its own from now on.
        copyFailed_ = true;
        QueueOnce(error.what());
        throw;
      }
      searchColumns_.clear();
      for (std::size_t i = 0; i < cursor_->Columns().size(); ++i)
        searchColumns_.push_back(static_cast<int>(i));
      ServeFromCopy();
    }
  }
  if (answeredEarly_) {
    // The rows shown were looked up before the copy came in; they are computed again from it
    // once the event being handled is done.
    answeredEarly_ = false;
    earlyAnswers_.clear();
    platform::PostToMainThread([self = std::weak_ptr<TDataSet*>(self_)] {
      if (const auto alive = self.lock()) (*alive)->RecalcClientLookups();
    });
  }
  earlyAnswers_.clear();
  return *searchClone_;
}

void TDataSet::AdoptBackground() {
  if (!background_ || backgroundAdopted_) return;
  BackgroundCopy::Result& result = WaitFor(*background_);
  backgroundAdopted_ = true;
  for (std::string& report : result.reports) QueueOnce(std::move(report));
  // No second connection: the lookups make their copy on this thread when they need it, and
  // report a failure there.
  if (!result.begun) return;
  if (result.failure) {
    // Remembered: the lookups read each key on their own, never the whole table again.
    copyFailed_ = true;
    QueueOnce(*result.failure);
  }
  if (!result.copy || searchClone_) return;
  searchClone_ = std::move(result.copy);
  searchColumns_.assign(cursor_->Columns().size(), -1);
  for (std::size_t i = 0; i < backgroundColumns_.size(); ++i)
    searchColumns_[backgroundColumns_[i]] = result.columns[i];
  ServeFromCopy();
}

void TDataSet::ReadFromSearchCopy() {
  const OperationScope scope(*this);
  if (!Active() || servingCopy_ || state_ != TDataSetState::dsBrowse) return;
  try {
    SearchCopy();
  } catch (const std::exception&) {
    // No copy: the rows stay the file's, as the lookups' are.
    PassOnValueReports();
    return;
  }
  ServeFromCopy();
}

void TDataSet::ServeFromCopy() {
  if (servingCopy_ || !searchClone_ || state_ != TDataSetState::dsBrowse) return;
  PassOnValueReports();
  cursor_ = searchClone_->OpenCursor(cursor_->TableName(), cursor_->Columns(), searchColumns_);
  servingCopy_ = true;
  const std::optional<TBookmark> current = Bookmark();
  if (current) {
    ReadAgainAround(*current);
  } else {
    ReplaceHeld(cursor_->First(static_cast<std::size_t>(BufferCount())), 0);
    bof_ = true;
  }
  readPending_ = false;
  if (held_.empty()) bof_ = eof_ = true;
  NotifyDataSetChanged();
}

void TDataSet::BackgroundFinished(unsigned generation) {
  if (generation != generation_ || !Active()) return;
  const bool early = answeredEarly_ || !earlyAnswers_.empty();
  AdoptBackground();
  if (!searchClone_ || !early) return;
  answeredEarly_ = false;
  earlyAnswers_.clear();
  RecalcClientLookups();
}

bool TDataSet::TakeBackgroundEntries(unsigned generation, platform::TStrings& list, bool wait,
                                     std::size_t base) {
  if (generation != generation_ || !background_) return false;
  if (wait) AdoptBackground();
  BackgroundCopy::Arrivals arrivals = background_->TakeArrivals();
  if (arrivals.again) list.Truncate(base);
  list.Append(std::move(arrivals.entries));
  if (arrivals.unmade) {
    MakeEntriesOnItsOwn(arrivals.unmade->from, arrivals.unmade->columns,
                        arrivals.unmade->makeEntries, list);
    return false;
  }
  if (arrivals.complete || wait) return false;
  // A read that ended without making the entries (it failed, or was cancelled) gives none.
  if (background_->Done() && !arrivals.complete) {
    AdoptBackground();
    return false;
  }
  return true;
}

void TDataSet::MakeEntriesOnItsOwn(TBookmark from, const std::vector<std::size_t>& columns,
                                   const EntryMaker& makeEntries, platform::TStrings& list) {
  constexpr std::size_t kChunk = 4096;
  std::vector<std::string> texts(columns.size());
  try {
    std::vector<engine::Row> rows = CallEngine([&] {
      return from == std::numeric_limits<engine::Bookmark>::min()
                 ? cursor_->First(kChunk)
                 : cursor_->After(from - 1, kChunk);
    });
    for (;;) {
      for (const engine::Row& row : rows) {
        for (std::size_t i = 0; i < texts.size(); ++i)
          texts[i] = TField::TextOf(row.values[backgroundColumns_[columns[i]]]);
        makeEntries(texts, list);
      }
      if (rows.size() < kChunk) break;
      const engine::Bookmark last = rows.back().bookmark;
      rows = CallEngine([&] { return cursor_->After(last, kChunk); });
    }
  } catch (const std::exception& error) {
    QueueOnce(error.what());
  }
  PassOnValueReports();
}

void TDataSet::RecalcClientLookups() {
  std::vector<TDataSet*> clients;
  for (TField* field : lookupClients_) {
    TDataSet* client = field->DataSet();
    if (client && client != this && client->Active() &&
        std::find(clients.begin(), clients.end(), client) == clients.end())
      clients.push_back(client);
  }
  for (TDataSet* client : clients) client->RecalcLookups();
}

void TDataSet::RecalcLookups() {
  bool changed = false;
  for (std::size_t r = 0; r < held_.size(); ++r) {
    HeldRow& row = held_[r];
    // An untouched new row has no lookups; rows still pending are computed when shown.
    if (row.lookupsPending || (!row.row && !(r == currentRecord_ && modified_))) continue;
    std::vector<engine::Value> before;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i]->IsLookup()) before.push_back(HeldValue(row, i));
    CalcLookups(row, false);
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i]->IsLookup() && !(HeldValue(row, i) == before[at++])) changed = true;
  }
  if (changed) NotifyDataSetChanged();
}

void TDataSet::StartBackground(const std::vector<TField*>& extraFields) {
  const std::optional<BackgroundSource> source = BackgroundSourceOf();
  if (!source || background_ || searchClone_) return;
  // The columns to copy: the lookup clients' keys and results, then the extra fields'.
  std::vector<std::size_t> columns;
  const auto add = [&](const TField* field) {
    const int column = field ? columns_[FieldIndex(*field)] : -1;
    if (column >= 0 && std::find(columns.begin(), columns.end(),
                                 static_cast<std::size_t>(column)) == columns.end())
      columns.push_back(static_cast<std::size_t>(column));
  };
  for (const TField* client : lookupClients_) {
    for (const std::string& name : client->LookupKeyFieldNames()) add(FindField(name));
    add(FindField(client->LookupResultField));
  }
  for (const TField* field : extraFields) add(field);
  if (columns.empty()) return;
  std::vector<std::string> names;
  for (std::size_t column : columns) names.push_back(cursor_->Columns()[column].name);
  const std::string sort =
      lookupClients_.empty()
          ? std::string()
          : LookupSortText(lookupClients_.front()->LookupKeyFieldNames().front());
  const unsigned generation = ++generation_;
  const std::weak_ptr<TDataSet*> self = self_;
  try {
    background_ = BackgroundCopy::Start(source->connectionString, source->commandText,
                                        std::move(names), sort, [self, generation] {
                                          platform::PostToMainThread([self, generation] {
                                            if (const auto alive = self.lock())
                                              (*alive)->BackgroundFinished(generation);
                                          });
                                        });
  } catch (const std::exception&) {
    // No worker: the lookups make their copy on this thread when they need it.
    background_.reset();
    return;
  }
  backgroundColumns_ = std::move(columns);
}

void TDataSet::FillInBackground(platform::TStrings& list,
                                const std::vector<std::string>& fieldNames,
                                EntryMaker makeEntries) {
  // A closed dataset stands at its end: there is nothing to walk.
  if (!Active()) return;
  CheckBrowseMode();
  std::vector<TField*> entryFields;
  for (const std::string& name : fieldNames) entryFields.push_back(FieldByName(name));
  if (!Eof()) StartBackground(entryFields);
  if (background_ && !backgroundAdopted_ && !Eof()) {
    BackgroundCopy::Entries entries;
    bool copied = true;
    for (const TField* field : entryFields) {
      const int column = columns_[FieldIndex(*field)];
      const auto at = std::find(backgroundColumns_.begin(), backgroundColumns_.end(),
                                static_cast<std::size_t>(column));
      if (column < 0 || at == backgroundColumns_.end()) copied = false;
      entries.columns.push_back(static_cast<std::size_t>(at - backgroundColumns_.begin()));
    }
    const std::optional<engine::Bookmark> from = Bookmark();
    if (copied && from) {
      entries.from = *from;
      entries.makeEntries = makeEntries;
      const std::weak_ptr<TDataSet*> self = self_;
      const std::size_t base = list.Count();
      // The worker's news is read on the main thread, where the watch is known by then.
      const auto watch = std::make_shared<std::weak_ptr<platform::TStrings::Watch>>();
      entries.arrived = [watch] {
        platform::PostToMainThread([watch] { platform::TStrings::Tell(*watch); });
      };
      if (background_->AskEntries(std::move(entries))) {
        *watch = list.GrowLater(
            [self, generation = generation_, base](platform::TStrings& filled, bool wait) {
              const auto alive = self.lock();
              return alive && (*alive)->TakeBackgroundEntries(generation, filled, wait, base);
            });
        Last();
        return;
      }
    }
  }
  std::vector<std::string> texts(entryFields.size());
  while (!Eof()) {
    for (std::size_t i = 0; i < entryFields.size(); ++i) texts[i] = entryFields[i]->AsString();
    makeEntries(texts, list);
    Next();
  }
}

// --- Links ---

void TDataSet::SyncLink(TDataLink& link, int shift) const {
  const int held = static_cast<int>(held_.size());
  const int current = static_cast<int>(currentRecord_);
  int first = link.firstRecord_ - shift;
  first = std::min(first, current);
  first = std::max(first, current - link.BufferCount() + 1);
  first = std::min(first, std::max(0, held - link.BufferCount()));
  link.firstRecord_ = std::max(first, 0);
}

void TDataSet::PassOnValueReports() {
  if (!cursor_) return;
  for (std::string& report : cursor_->TakeValueReports()) QueueOnce(std::move(report));
}

void TDataSet::QueueOnce(std::string report) {
  if (passedReports_.insert(report).second) platform::QueueReport(std::move(report));
}

}  // namespace data
