// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CellLists_p.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <cassert>

#include "LaterReport_p.h"
#include "LookupListPopup_p.h"
#include "PickListPopup_p.h"
#include "data/TDataSet.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "platform/Text.h"
#include "ui/TDBGrid.h"

namespace ui {

// Carries a cell's drop-down list from the offer to the applied choice. EditorOpened settles which
// list the column offers, and Open fills and shows the matching popup. Keys, button presses and
// the popup's hooks then all end in CloseUp, which hides the popup and may write the choice to the
// dataset. The members open_ and offered_ together decide which popup a call reaches, so offered_
// must not change before an open list has been closed. A pick list may still grow while it is
// shown; watched_ is set for that time.
CellLists::CellLists(TDBGrid& grid) : grid_(grid), clock_(TypeAhead::SteadyMilliseconds) {}

CellLists::~CellLists() {
  // Resetting alive_ first makes the lock in a leftover watcher callback fail. The popups may
  // already be gone with the editor; their QPointers are then null and delete does nothing.
  alive_.reset();
  delete pickList_.data();
  delete lookupList_.data();
}

CellLists::ListKind CellLists::KindOf(const TDBGrid& grid, const TColumn& column) {
  if (column.ButtonStyle() != TColumnButtonStyle::cbsAuto) return ListKind::None;
  const data::TField* field = column.Field();
  if (!field) return ListKind::None;
  // A lookup field never falls through to the pick list: in a read-only grid it offers None even
  // if the column's PickList has entries.
  if (field->IsLookup()) {
    const data::TField* key = field->KeyField();
    const data::TDataSource* source = grid.DataSource();
    const bool offered = key && key->CanModify() && !column.ReadOnly() && !field->ReadOnly() &&
                         field->LookupDataSet && source &&
                         source->State() != data::TDataSetState::dsInactive && !grid.ReadOnly();
    return offered ? ListKind::LookupList : ListKind::None;
  }
  // Entries still coming from the background read count as entries: the editor opens without
  // waiting for them.
  const platform::TStrings& pickList = column.PickList();
  if (!column.ReadOnly() && (pickList.FillPending() || !pickList.IsEmpty()))
    return ListKind::PickList;
  return ListKind::None;
}

void CellLists::SetClock(TypeAhead::Clock clock) {
  assert(clock && "the type-ahead search needs a clock");
  clock_ = std::move(clock);
}

// May be null even while open_ is set, because Qt can delete the popup together with the editor;
// callers test the result.
PickListPopup* CellLists::OpenPickList() const {
  return open_ && offered_ == ListKind::PickList ? pickList_.data() : nullptr;
}

LookupListPopup* CellLists::OpenLookupList() const {
  return open_ && offered_ == ListKind::LookupList ? lookupList_.data() : nullptr;
}

bool CellLists::EditorOpened(TColumn& column) {
  // Must come before offered_ changes, since CloseUp picks the popup to close by offered_.
  CloseUp(false);
  column_ = &column;
  offered_ = KindOf(grid_, column);
  return offered_ != ListKind::None;
}

// Returns the first broken rule as text, or an empty string when all hold.
std::string CellLists::CheckInvariants() const {
  const bool pickShown = pickList_ && pickList_->isVisible();
  const bool lookupShown = lookupList_ && lookupList_->isVisible();
  if (offered_ != ListKind::None && !column_) return "a list is offered with no editor's column";
  if (open_ && offered_ == ListKind::None) return "a list is open on a cell that offers none";
  if (pickShown && lookupShown) return "both lists are shown";
  if (open_ && !pickShown && !lookupShown) return "a list is open but none is shown";
  if (pickShown) {
    const int count = pickList_->Count();
    const int highlighted = pickList_->Highlighted();
    // -1 stands for no highlight, so a list of 5 entries allows -1 to 4.
    if (highlighted < -1 || highlighted >= count)
      return platform::Format("the pick list highlights entry %d of %d", highlighted, count);
    if (pickList_->TopRow() < 0 || (count > 0 && pickList_->TopRow() >= count))
      return platform::Format("the pick list's first row in view is %d of %d", pickList_->TopRow(),
                              count);
  }
  return {};
}

void CellLists::EditorClosing() {
  CloseUp(false);
  column_ = nullptr;
  offered_ = ListKind::None;
}

// True means the key is used up here, false leaves it to the grid. While closed, just Alt+Up and
// Alt+Down on a cell with a list are used up, even when opening then fails.
bool CellLists::Key(QKeyEvent& event) {
  const int key = event.key();
  const bool alt = event.modifiers() & Qt::AltModifier;
  const bool altArrow = alt && (key == Qt::Key_Up || key == Qt::Key_Down);
  if (!open_) {
    if (!altArrow || offered_ == ListKind::None) return false;
    ReportLater(*grid_.InplaceEditor(), [this] { Open(); });
    return true;
  }
  if (altArrow) {
    CloseUp(true);
    return true;
  }
  // Alt+Enter is not caught here and goes on to the open list's own Key.
  if (!alt && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // The grid's Enter follows (closing the editor) unless applying failed.
    return !CloseUp(true);
  }
  if (key == Qt::Key_Escape) {
    CloseUp(false);
    return true;
  }
  if (PickListPopup* list = OpenPickList()) list->Key(event);
  if (LookupListPopup* list = OpenLookupList()) ReportLater(*list, [&] { list->Key(event); });
  return true;
}

void CellLists::ButtonPressed() {
  if (open_) {
    CloseUp(false);
    return;
  }
  if (offered_ == ListKind::None) return;
  Open();
  // Open may return without opening anything; both pointers are then null and no drag is tracked.
  if (PickListPopup* list = OpenPickList()) list->TrackFromButton();
  if (LookupListPopup* list = OpenLookupList()) list->TrackFromButton();
}

// Sets open_ after the popup's Open has returned, so an exception on the way leaves the state
// closed. A popup is made again if the previous one went with its editor.
void CellLists::Open() {
  assert(column_ && "a list opens only from an open cell editor");
  QLineEdit& editor = *grid_.InplaceEditor();
  const DropDownPopup::Hooks hooks{[this](bool apply) { PopupCloseUp(apply); },
                                   [this] { PopupButtonReleased(); }};
  if (offered_ == ListKind::PickList) {
    if (!pickList_) pickList_ = new PickListPopup(editor, hooks);
    platform::TStrings& source = column_->PickList();
    // Entries still coming are not waited for: the list shows those come so far and grows.
    content_.UpdateArrived(source);
    // Entries that were to come and did not (their read failed): there is no list to show.
    if (content_.Count() == 0 && !content_.Filling()) {
      // Withdrawing the offer makes the next Alt+Down return false from Key, so it becomes the
      // grid's. The next EditorOpened decides afresh.
      offered_ = ListKind::None;
      return;
    }
    pickList_->Open(content_, column_->DropDownRows(), clock_);
    open_ = true;
    if (content_.Filling()) {
      watched_ = &source;
      // Registered after open_ and watched_ are set, because PickListGrew ignores calls that come
      // without either.
      source.WhenMoreArrives([this, alive = std::weak_ptr<char>(alive_)] {
        if (alive.lock()) PickListGrew();
      });
    }
    return;
  }
  const data::TField& field = *column_->Field();
  const data::TField* key = field.KeyField();
  // KindOf checked this when the editor opened; it is tested again because the field's binding may
  // have changed since.
  if (!key || !field.LookupDataSet) return;
  if (!lookupList_) lookupList_ = new LookupListPopup(editor, hooks);
  lookupList_->Open(*field.LookupDataSet, field.LookupKeyFieldNames().front(),
                    field.LookupResultField, key->Value(), column_->DropDownRows(), clock_);
  open_ = true;
}

void CellLists::PickListGrew() {
  PickListPopup* list = OpenPickList();
  if (!list || !watched_) return;
  // The old count has to be read before UpdateArrived changes it: with 40 entries shown and 65 now
  // arrived, Grown gets 40 while content_ holds 65.
  const int before = static_cast<int>(content_.Count());
  content_.UpdateArrived(*watched_);
  list->Grown(before);
  if (!content_.Filling()) StopWatching();
}

void CellLists::StopWatching() {
  if (watched_) watched_->WhenMoreArrives({});
  watched_ = nullptr;
}

// Clears open_ before anything else, so a nested call, such as EditorClosing set off by applying
// the choice, returns at once and applies nothing twice.
bool CellLists::CloseUp(bool apply) {
  if (!open_) return true;
  open_ = false;
  StopWatching();
  // The popups go with the editor, which the grid may be destroying.
  if (offered_ == ListKind::PickList) {
    if (!pickList_) return true;
    const int highlighted = pickList_->Highlighted();
    pickList_->Close();
    // Closing without applying counts as success, and so does applying with no highlight; false
    // comes back just when ApplyPickList raised. The content is released afterwards because
    // ApplyPickList still reads the entry's value from it.
    const bool applied = !apply || ReportLater(*pickList_, [&] { ApplyPickList(highlighted); });
    content_.Release();
    return applied;
  }
  if (!lookupList_) return true;
  lookupList_->Close();
  lookupList_->Disconnect();
  // HighlightedKey is read after Disconnect, so the popup has to keep its key beyond the
  // connection.
  return !apply || ReportLater(*lookupList_, [&] { ApplyLookupList(*lookupList_); });
}

void CellLists::ApplyPickList(int highlighted) {
  if (highlighted < 0) return;
  // Copied before the calls below, so the text no longer depends on content_ if they reach back
  // into this object.
  const std::string text(content_.Value(static_cast<std::size_t>(highlighted)));
  if (!grid_.CanEditModify()) return;
  column_->Field()->SetAsString(text);
}

void CellLists::ApplyLookupList(const LookupListPopup& list) {
  const data::TField& field = *column_->Field();
  data::TField* key = field.KeyField();
  if (!key || !key->CanModify() || grid_.ReadOnly()) return;
  data::TDataSource* source = grid_.DataSource();
  // Edit comes before SetValue, so a dataset that refuses to edit leaves the key field untouched.
  if (!source || !source->Edit()) return;
  key->SetValue(list.HighlightedKey());
}

// The result is dropped: unlike Enter in Key, a mouse action has no key to hold back from the
// grid.
void CellLists::PopupCloseUp(bool apply) {
  CloseUp(apply);
}

void CellLists::PopupButtonReleased() {
  // The popup holds the mouse while it is open, so the editor never sees the release of the
  // press that opened it; it is handed on so that the button is drawn raised again.
  QLineEdit& editor = *grid_.InplaceEditor();
  // The middle of the right edge lies on the button: an editor 120 wide and 20 high gives (119,
  // 10).
  const QPoint point(editor.width() - 1, editor.height() / 2);
  QMouseEvent release(QEvent::MouseButtonRelease, point, editor.mapToGlobal(point), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &release);
}

}  // namespace ui
