// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The dataset core: states, held rows, moves, the editing cycle and the notifications that
// views receive through their data links.
//
// States:   inactive --Open--> browsing --Edit--> editing --Post/Cancel/Delete--> browsing
//                                 |---Insert/Append/Edit on no rows--> inserting --^
//           any --Close--> inactive (held values dropped, nothing written)
//
// Invariants:
//  1. While open, the dataset holds a window of consecutive rows ("held rows", at most
//     BufferCount(), the largest buffer count its links ask for, at least 1) and one of them
//     is current (ActiveRecord() indexes it). An inserted row is held at its position until
//     it is posted or cancelled.
//  2. Every move (First, Last, Next, Prior, MoveBy, GotoBookmark) and Edit, Insert and Append
//     first settle the current row: hand over pending input, then post if Modified(), else
//     cancel. A failing post stops the move and keeps the row editing with its values.
//  3. The modified flag is set by each assignment of a data field and cleared by every change
//     of state. The assigned data fields are kept in order of first assignment and are the
//     only fields a post writes.
//  4. Lookup values are computed when a row is read for the views, when editing begins, and
//     after each data-field assignment while editing or inserting; never for an untouched
//     new row. Computing them never moves the lookup dataset.
//  5. Errors about the dataset as a whole read "<Name>: <message>" (just "<message>" when it
//     has no name). Errors about one field name the field instead and carry no prefix ("Field
//     'x' must have a value", "Field 'x' cannot be modified", "Lookup information for field
//     'x' is incomplete"). Errors of a save carry the engine's description with no prefix.
//  6. While browsing, every held row is a table row as it was read: Cancel drops the held values
//     (and an unsaved new row) before it reads the rows again, so when that read fails the views
//     still show only what the file held, and the next move reads again. No row without a
//     bookmark is ever edited, saved over or deleted.
//  7. A row saved by Insert stays where it was typed, before the row that was current then,
//     until the view is read again from an end (First, Last, Append); moves pass through it in
//     that order, and it is not met a second time at its place in bookmark order.
//  8. Cancel, Post and Delete read the held rows again from the same top row: the other rows
//     stay where the views show them (an untouched new row that goes moves none of them). At
//     the table's end earlier rows come in only to keep the window as long as it was, so after
//     an appended row is dropped the window may hold fewer rows than the views could show.
//
// CheckInvariants() checks what the held rows show of these (platform/Invariants.h): closed, it
// holds nothing and nothing is assigned; open, it holds at most BufferCount() rows and the
// current and active records are among them; only an inserted row, the current one, has no
// table row; browsing, nothing is assigned and nothing modified; modified, some field is
// assigned; the rows saved by Insert keep the view's order's own invariant (data/ViewOrder_p.h).
// Debug and sanitizer builds check after every public operation that changes state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/TField.h"
#include "data/Value.h"
#include "platform/TComponent.h"
#include "platform/TStrings.h"

namespace engine {
class Clone;
class Recordset;
struct Row;
}  // namespace engine

namespace data {

class BackgroundCopy;
class TDataLink;
class TDataSource;
class ViewOrder;

// Makes the entries of one row from the texts of the fields asked for (in that order) and adds
// them to `list`. May run on a worker thread: it must use nothing but its arguments.
using EntryMaker =
    std::function<void(const std::vector<std::string>& texts, platform::TStrings& list)>;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public platform::TComponent {
 public:
  explicit TDataSet(platform::TComponent* owner);
  ~TDataSet() override;  // closes (no post), detaches fields and links

  // --- Opening and closing ---
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  // While loading, only records the request (Loaded() opens). Opening failures are raised.
  void SetActive(bool active);
  void Open() { SetActive(true); }
  // Straight to inactive: no hand-over, no settle, no post.
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }

  // --- Fields ---
  const std::vector<TField*>& Fields() const { return fields_; }
  // The first field of that name, letter case ignored, or nullptr.
  TField* FindField(std::string_view name) const;
  // As FindField; fails with "<Name>: Field '<name>' not found".
  TField* FieldByName(std::string_view name) const;

  // --- Position ---
  // End-of-data: set while closed, on an empty dataset, after a move forward that found no
  // further row, after Last and after Append; cleared by a move forward that found a row, by
  // First on a non-empty dataset, by Insert, GotoBookmark and a successful Locate.
  bool Eof() const { return eof_; }
  // Start-of-data: set after opening, after First and after a move back that found no row.
  bool Bof() const { return bof_; }
  // No row is held (a new row being inserted counts as held).
  bool IsEmpty() const;
  // Settle, then read the first (last) BufferCount() rows again; the views get DataSetChanged.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves by `distance` rows (settling first); returns how far it moved. Sets Eof/Bof when it
  // tried to pass an end; does nothing towards an end whose flag is set. The views get
  // DataSetScrolled with the distance the held rows shifted.
  int MoveBy(int distance);
  // The current row's bookmark, or nothing on an empty dataset or an unsaved new row.
  std::optional<TBookmark> Bookmark() const;
  // The bookmark of held row `index`, or nothing for an unsaved new row or an index outside
  // the held rows.
  std::optional<TBookmark> RecordBookmark(int index) const;
  // Settles, then makes that row current with the held rows read around it; fails with
  // "<Name>: Record not found" when the row no longer exists.
  void GotoBookmark(TBookmark bookmark);
  // The number, from 1, of the row `bookmark` in the order the dataset's views show, given
  // how many rows of its table stand before a bookmark in bookmark order (`rowsBefore`,
  // nothing when not known): the rows saved by Insert stand where they were typed.
  // Whether the dataset's table can count its rows (the record position): a file's can.
  bool CanNumberRows() const;
  std::optional<std::uint64_t> NumberInView(
      TBookmark bookmark,
      const std::function<std::optional<std::uint64_t>(TBookmark)>& rowsBefore) const;
  // Whether the file still holds the row with that bookmark.
  bool BookmarkValid(TBookmark bookmark);
  // Makes the first row (from the first row of the table, in order) whose field equals
  // `value` current; with `partialNoCase` the field's text must begin with `value`'s text,
  // letter case ignored. Settles first. Returns false (nothing moves) when none matches.
  bool Locate(std::string_view fieldName, const Variant& value, bool partialNoCase);

  // --- Editing cycle ---
  bool Modified() const { return modified_; }
  // Whether the engine reports the rows as updatable.
  bool CanModify() const;
  // Fails with "<Name>: Cannot modify a read-only dataset", followed by the engine's reason
  // when it gives one ("The database file '...' is open read-only because ..."), unless
  // CanModify.
  void CheckUpdatable() const;
  // Begins editing the current row (inserts on an empty dataset); nothing while editing or
  // inserting. Fails with "<Name>: Cannot modify a read-only dataset" when not updatable.
  // When the rows are to be read again (see Cancel), reads them first; if the current row is
  // then another one (the file no longer holds it), it stays browsing.
  void Edit();
  // Settles, then holds a new row of nulls at the current position (Insert) or after the
  // table's last rows (Append, which sets Eof). Fails as Edit when not updatable.
  void Insert();
  void Append();
  // Hands over pending input, then saves the assigned data fields (an inserted row is added
  // even with none). Success: browsing, the held rows read again around the saved row (when
  // they cannot be read at that moment, the saved row is held alone: a committed save never
  // reports a failure). A refused save raises the engine's message (EOleException, no
  // prefix) and keeps the state and every held value; when another program changed or
  // deleted the row since it was read, the other held rows are read again and the message
  // ends by telling the user to press Esc. A new row posted again after a refused post is
  // saved as the same row (engine::Recordset::InsertAgain), so that a save the server may
  // have committed is never made twice.
  // Fails with "<Name>: Dataset not in edit or insert mode" otherwise.
  void Post();
  // Nothing unless editing or inserting. Drops the held values (an unsaved new row goes),
  // browses, and reads the held rows again. When they cannot be read at that moment, the rows
  // stay as last read, the next move (or Edit, Insert) reads them again, and an EOleException
  // says so.
  void Cancel();
  // Deletes the current table row at once (cancels while inserting); the next row, or the
  // previous one at the end, becomes current (when they cannot be read at that moment, the
  // other held rows stay until the next move reads again). A refused delete raises the
  // engine's message and keeps the row and the state; but when another program changed or
  // deleted the row since it was read, the row is read again (any change held for it dropped,
  // browsing) and the message says what the user now sees. Fails with "<Name>: Cannot perform
  // this operation on an empty dataset" when no row is held.
  void Delete();
  // Asks every link to hand over pending input (TDataLink::UpdateData) while editing or
  // inserting; nothing otherwise.
  void UpdateRecord();
  // Settles the current row (see invariant 2); fails on a closed dataset.
  void CheckBrowseMode();
  // The assigned data fields since editing began, in order of first assignment.
  const std::vector<TField*>& AssignedFields() const { return assigned_; }

  // --- Lookups ---
  // Searches this (lookup) dataset for the first row, in `keyField` order, whose key equals
  // `key` and returns the value of `resultField` there; null when none, when the dataset is
  // closed, or on any failure. Never moves this dataset's position. The search is made in the
  // copy of the table (one state of it for as long as the dataset is open); when that copy
  // cannot be made (a damaged page), the failure is reported once and each key is read from
  // the file on its own, stepping over what cannot be read, and its answer kept.
  Variant LookupValue(const std::string& keyField, const Variant& key,
                      const std::string& resultField);
  // Readies the lookups of `keys` (the keys of the rows a view is about to show) before the
  // whole table is in hand: read through an index of the key column, a few page reads each,
  // or, for the first rows shown, by one scan that stops once every key has found its row.
  // Once the whole table is in hand (see FillInBackground) the lookups search it, and the
  // rows shown are computed again from it (the views repaint those that differ). Never fails:
  // a lookup not readied searches the whole table.
  void PrepareLookups(const std::string& keyField, const std::vector<Variant>& keys);

  // Makes this (lookup) dataset read its rows from the copy its lookups search, waiting for the
  // background read if it is under way, for as long as it stays open: a view of its rows (the
  // lookup list) then shows exactly the products the lookups find, whatever another program
  // writes to the table meanwhile. The copy is also taken up so as soon as it is complete.
  // Fields the copy leaves out then read as null, and the rows cannot be changed. Does nothing
  // while editing or inserting, or when no copy can be had (the read failed: the rows are then
  // read from the file, as the lookups are).
  void ReadFromSearchCopy();

  // --- Reading in the background ---
  // Adds to `list` what a walk from the current row to the end would: one call of
  // `makeEntries` per row, with the texts (AsString) of `fieldNames`; the dataset is left at
  // its end (Last). When the dataset can be read through a second connection
  // (BackgroundSourceOf), a worker thread reads those columns and the ones its lookup clients
  // search, in one read of the file, through its own read-only connection, and the lookups
  // search that copy from then on. `list` then grows (TStrings::GrowLater): the entries come
  // in table order, in batches as the worker reads the rows (where the provider reads the
  // copy page by page), handed to the main thread through platform::PostToMainThread, which
  // tells the list's watcher; a use that needs the whole list waits for the rest. Should the
  // read start over (the table changed while it was read), the entries handed so far are
  // dropped and come again. A failure of that read goes to the error report once, and the
  // list then loses the entries the read gave; values that do not fit are reported as the
  // cursor reports them, each once. Otherwise the walk is made at once, and a failure raised.
  void FillInBackground(platform::TStrings& list, const std::vector<std::string>& fieldNames,
                        EntryMaker makeEntries);

  // --- Checks ---
  // The first invariant above that does not hold, described; empty when all hold.
  std::string CheckInvariants() const;

  // --- Used by TField ---
  const Variant& ActiveValue(const TField& field) const;
  void AssignValue(TField& field, const Variant& value);

  // --- Used by TDataLink ---
  void AttachLink(TDataLink* link);
  void DetachLink(TDataLink* link);
  int BufferCount() const;   // held rows wanted (largest link buffer count, >= 1)
  int HeldRowCount() const;  // rows held now (0 on an empty or closed dataset)
  int ActiveRecord() const { return activeRecord_; }
  // Makes held row `index` the active one for reading fields (painting); the caller restores
  // the previous value. Does not move the current record.
  void SetActiveRecord(int index);
  void BufferCountChanged();  // a link changed its buffer count: hold more or fewer rows

  void ReadChild(platform::TComponent& child) override;  // attaches a field
  void Loaded() override;

 protected:
  // The engine cursor for the dataset's command; throws on failure. The connection is
  // opened first if it is closed.
  virtual std::unique_ptr<engine::Recordset> OpenCursor() = 0;
  // "<Name>: <message>" as EDatabaseError.
  [[noreturn]] void DatabaseError(std::string_view message) const;
  // What a second connection needs to read the same rows; nothing when it cannot.
  struct BackgroundSource {
    std::string connectionString;
    std::string commandText;
  };
  virtual std::optional<BackgroundSource> BackgroundSourceOf() const { return std::nullopt; }

 private:
  struct HeldRow;
  class OperationScope;  // checks the invariants when the outermost operation ends
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;

  // Fields and their bindings.
  void AddField(TField& field);
  void ForgetFieldNames();  // a field was added, removed or renamed
  void RemoveField(TField& field);
  std::size_t FieldIndex(const TField& field) const;
  void BindFields();
  void BindLookupField(TField& field);
  void AddLookupClient(TField& field);
  void RemoveLookupClient(TField& field);
  void ReleaseLookupClients();
  void AddSource(TDataSource& source);
  void RemoveSource(TDataSource& source);

  // Opening and closing.
  void DoOpen();
  void DoClose();
  void CheckActive() const;
  void SetState(TDataSetState state);

  // Held rows.
  HeldRow MakeHeldRow(engine::Row row) const;
  const Variant& HeldValue(const HeldRow& held, std::size_t field) const;
  void SetHeldValue(HeldRow& held, std::size_t field, Variant value) const;
  void ReplaceHeld(std::vector<engine::Row> rows, std::size_t current);
  // Holds the rows around `bookmark` (or its neighbour when it is gone), read from the file as
  // it stands now, not from rows the cursor read ahead, with it current at `preferredIndex`
  // where the rows before it allow. Near the table's end, earlier rows fill the window up to
  // `fillTo` rows.
  void ReadAround(TBookmark bookmark, std::size_t preferredIndex, std::size_t fillTo);
  // Reads the held rows again around `bookmark`, which stands where the current row stands:
  // the rows on screen stay where they are. Earlier rows come in only to keep the window as
  // long as it was (a row dropped or deleted at the table's end), so dropping an untouched
  // new row moves none of the others.
  void ReadAgainAround(TBookmark bookmark);
  // While editing or inserting: an unsaved new row leaves the held rows, an edited row goes
  // back to its values as read (invariant 6).
  void DropHeldValues();
  // After a save of the edited row was refused for another program's change: the rows around
  // it are read again, and it keeps the user's values.
  void ReadAroundEdited(TBookmark bookmark);
  // Reads the held rows again after an earlier read failed (invariant 6); true when it did.
  bool ReadPending();
  // The current row as read from the table; a held row without one is never used for a save.
  const engine::Row& CurrentTableRow() const;
  // Whether the file no longer holds the row; false too when that cannot be read now.
  bool RowIsGone(TBookmark bookmark);

  // The view's order (invariant 7, order_): the rows after or before `bookmark`, at most
  // `count`, read through the cursor.
  std::vector<engine::Row> RowsAfter(TBookmark bookmark, std::size_t count);
  std::vector<engine::Row> RowsBefore(TBookmark bookmark, std::size_t count);
  int MoveForward(int distance, int& shift);
  int MoveBackward(int distance, int& shift);
  void CalcPendingLookups();
  void CalcLookups(HeldRow& row, bool notify);
  void SetCurrent(std::size_t index);

  // The copy the lookups search: the background read's (waited for), else one made now. Fails
  // once a copy could not be made (copyFailed_).
  engine::Clone& SearchCopy();
  // The row a lookup of `criterion` in the key column finds, read from the file on its own:
  // through an index of the column where one answers, else by a scan that steps over damaged
  // pages.
  std::optional<engine::Row> ReadOnItsOwn(std::size_t keyColumn, const std::string& criterion);
  // Takes the background read's result once it is complete: the copy, the reports, the
  // failure. `generation` names the read, so that a result of an earlier opening is ignored.
  void AdoptBackground();
  // Begins the background read of the lookup clients' columns and those of `extraFields`,
  // when the dataset can be read through a second connection and no copy is made or begun.
  void StartBackground(const std::vector<TField*>& extraFields);
  void BackgroundFinished(unsigned generation);
  // Appends to `list` the entries the background read made since the last call (all of them,
  // waiting for the read, with `wait`); `base`: the entries the list held before them.
  // Returns whether more are to come.
  bool TakeBackgroundEntries(unsigned generation, platform::TStrings& list, bool wait,
                             std::size_t base);
  // The entries the background read could not make (it had no connection), made here from
  // this dataset's cursor: one call of `makeEntries` per row from `from` on, with the texts of
  // `columns` (indexes into backgroundColumns_).
  void MakeEntriesOnItsOwn(TBookmark from, const std::vector<std::size_t>& columns,
                           const EntryMaker& makeEntries, platform::TStrings& list);
  // After the copy came in: the rows the lookup clients show are computed from it.
  void RecalcClientLookups();
  // While browsing: the cursor becomes one over searchClone_ (ReadFromSearchCopy).
  void ServeFromCopy();
  void RecalcLookups();
  void QueueOnce(std::string report);

  // Hands the values the cursor found not to fit their columns to the error report's queue:
  // they are shown once the current event is handled, never in the middle of a paint or move.
  void PassOnValueReports();

  // Notifications to the links of enabled data sources (DataSetNotifications.cpp).
  std::vector<TDataLink*> EnabledLinks() const;
  void SyncLink(TDataLink& link, int shift) const;
  void NotifyDataSetChanged();
  void NotifyScrolled(int shift);
  void NotifyRecordChanged(TField* field);
  void NotifyLayoutChanged();
  // Opening or closing (`activeChanged`), editing beginning or ending (`editingChanged`).
  void NotifyStateChanged(bool activeChanged, bool editingChanged);

  std::unique_ptr<engine::Recordset> cursor_;
  std::unique_ptr<engine::Clone> searchClone_;  // made at the first lookup search
  // Per cursor column: its column in searchClone_, -1 when the copy leaves it out.
  std::vector<int> searchColumns_;
  // The read filling searchClone_ and a list in the background, with the cursor column of
  // each column it copies; `generation_` counts the reads started.
  std::unique_ptr<BackgroundCopy> background_;
  std::vector<std::size_t> backgroundColumns_;
  bool backgroundAdopted_ = false;
  bool servingCopy_ = false;  // cursor_ reads searchClone_'s rows
  // The copy could not be made (a damaged page, ...): reported once, and the lookups read each
  // key on its own into earlyAnswers_, kept while the dataset is open.
  bool copyFailed_ = false;
  unsigned generation_ = 0;
  // Lookups readied by PrepareLookups while no copy is in hand (or read on their own once the
  // copy failed), by key column and criterion.
  std::map<std::string, std::optional<engine::Row>> earlyAnswers_;
  bool answeredEarly_ = false;  // a lookup was answered from them
  // Reports passed on while open: one passed on by the cursor and the background read alike
  // is shown once.
  std::set<std::string> passedReports_;
  // Work posted to the main thread finds the dataset through this, gone once it is destroyed.
  std::shared_ptr<TDataSet*> self_;
  std::vector<int> columns_;  // per field: its column, -1 when unbound
  std::vector<HeldRow> held_;
  std::size_t currentRecord_ = 0;
  // The row that is current again when an insertion is cancelled: for Insert, the row the new
  // one stands before; for Append, the last row.
  std::optional<TBookmark> insertAnchor_;
  bool appending_ = false;
  // A post of the row being inserted has failed: its next post saves the same row again
  // (engine::Recordset::InsertAgain). Insert and Append clear it.
  bool insertFailed_ = false;
  std::unique_ptr<ViewOrder> order_;  // where the rows saved by Insert stand (invariant 7)
  // The held rows could not be read again: the next move reads them around the current row,
  // or around `pendingAnchor_` when none is held.
  bool readPending_ = false;
  std::optional<TBookmark> pendingAnchor_;
  std::vector<TDataSource*> sources_;
  std::vector<TField*> lookupClients_;  // lookup fields of other datasets that search here
  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<TField*> fields_;
  // Names FindField resolved lately, spelled as asked, with their fields.
  static constexpr std::size_t kRememberedNames = 8;
  mutable std::vector<std::pair<std::string, TField*>> foundFields_;
  std::vector<TDataLink*> links_;
  std::vector<TField*> assigned_;
  int activeRecord_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  bool modified_ = false;
  bool activeRequested_ = false;
  mutable int operationDepth_ = 0;  // public operations under way (OperationScope)
};

}  // namespace data
