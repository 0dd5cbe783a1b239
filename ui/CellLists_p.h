// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// CellLists: the grid's drop-down lists. It decides, each time the cell editor opens, which
// list the cell offers, and opens, closes and applies the pick list (PickListPopup) or the
// lookup list (LookupListPopup). TDBGrid installs one by default.
//
// Kind of list, decided by the cell's column (KindOf):
//   1. a ButtonStyle other than cbsAuto: none;
//   2. no field: none;
//   3. a lookup field: the lookup list when it is bound to its key field (TField::KeyField),
//      that key field can be changed, neither the column nor the lookup field is read-only,
//      the lookup field has a lookup dataset, and the grid's data source is active and the
//      grid not read-only; otherwise none;
//   4. a column that is not read-only and whose PickList has entries: the pick list;
//   5. otherwise none.
//
// States (one list at most, and only while the editor is open):
//   closed --Alt+Up/Alt+Down, button press--> open
//   open --Alt+Up/Alt+Down, Enter, release inside the list--> closed, choice applied
//   open --Esc, button press, press outside, EditorClosing, focus loss--> closed, not applied
// Enter that closes the list is then also the grid's Enter (Key returns false), which closes
// the editor; every other key typed while the list is open belongs to the list.
//
// Applying: the pick list sets the column's field from the highlighted entry's value
// (TStrings::Value: the product's number beside a "number,colour,price" entry, or the entry's
// own text when it keeps none) by TField::SetAsString when TDBGrid::CanEditModify agrees;
// nothing without a highlighted entry. The list opens with the entry whose value equals the
// cell's text highlighted. The lookup list disconnects from the lookup dataset, then sets the key
// field to the highlighted key (TField::SetValue) when the key field can be changed and the sales
// dataset is editing or begins editing; the dataset then looks up the row's values again. An error
// while opening or applying goes to the error report (platform::ShowException), shown once the
// event being handled has been handled; the list is closed by then and the row keeps its state,
// and an Enter that met such an error goes no further.
#pragma once

#include <QPointer>
#include <memory>

#include "PickListContent_p.h"
#include "TypeAhead_p.h"
#include "ui/CellDropDown.h"

namespace ui {

class TDBGrid;
class PickListPopup;
class LookupListPopup;

class CellLists : public CellDropDown {
 public:
  enum class ListKind { None, PickList, LookupList };

  // `grid` owns this object (TDBGrid::SetDropDown) and outlives it.
  explicit CellLists(TDBGrid& grid);
  ~CellLists() override;
  CellLists(const CellLists&) = delete;
  CellLists& operator=(const CellLists&) = delete;

  // Which list a cell of `column` offers now (see the rules above).
  static ListKind KindOf(const TDBGrid& grid, const TColumn& column);

  // The clock of the type-ahead searches (milliseconds); tests inject their own.
  void SetClock(TypeAhead::Clock clock);

  // The list the cell under the open editor offers (None while the editor is closed).
  ListKind Offered() const { return offered_; }
  // The open list's widget, or nullptr when that list is not open.
  PickListPopup* OpenPickList() const;
  LookupListPopup* OpenLookupList() const;

  bool EditorOpened(TColumn& column) override;
  void EditorClosing() override;
  bool IsOpen() const override { return open_; }
  bool Key(QKeyEvent& event) override;
  void ButtonPressed() override;
  // Checks the states above: an open list is the one the editor's cell offers and is shown
  // (alone), and its highlight and first row in view are among its entries. A list that was
  // just closed may still be on its way off the screen, so a shown list is not checked for.
  std::string CheckInvariants() const override;

 private:
  // Opens the offered list. Raises what opening the lookup list raises (it is closed then).
  void Open();
  // More entries of the open pick list's PickList came (it still grows, or it is complete).
  void PickListGrew();
  void StopWatching();
  // Closes the open list, applying its choice when `apply`; an error while applying goes to
  // the error report after the event. Returns false after such an error.
  bool CloseUp(bool apply);
  void ApplyPickList(int highlighted);
  void ApplyLookupList(const LookupListPopup& list);
  // The popup's hooks, bound to this object.
  void PopupCloseUp(bool apply);
  void PopupButtonReleased();

  TDBGrid& grid_;
  TColumn* column_ = nullptr;  // the editor's column while it is open
  ListKind offered_ = ListKind::None;
  bool open_ = false;
  TypeAhead::Clock clock_;
  PickListContent content_;
  platform::TStrings* watched_ = nullptr;  // the PickList whose growth the open list follows
  // Gone with the lists: a PickList's watcher that outlives them does nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  // Children of the cell editor, made at their first opening; Qt deletes them with it.
  QPointer<PickListPopup> pickList_;
  QPointer<LookupListPopup> lookupList_;
};

}  // namespace ui
