// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// LookupListPopup: the drop-down list of a lookup field's lookup dataset (the products), from
// which the sale's key value is chosen.
//
// While open it is connected to the lookup dataset through its own data source and data link,
// whose buffer count is the list's row count, so the dataset holds exactly the window of
// records the list shows and nothing more. Opening first makes the dataset read the copy its
// lookups search (TDataSet::ReadFromSearchCopy), so the list offers exactly the products the
// grid's lookups find. It holds the highlighted key (a value that may be
// null) apart from the dataset's position: the scroll bar moves the window without changing
// it, and the keys move both.
//
// The highlighted record is the one the highlight last moved to (products may share a key, so
// it is known by its bookmark, and the keys step from it, never from another record with the
// same key); until the highlight moves, it is the first record whose key equals the
// highlighted key. Rows show the result field's display text; the highlighted record's row is
// drawn in the selection colours; rows past the last record stay blank. The five-position
// scroll bar (0 at the first record, 4 at the end, 2 between) shows while the window is full.
//
// Keys (Key): Up/Left and Down/Right move the highlight by one record, Page Up and Page Down
// by the rows less one, Home and End to the first and the last record; the dataset moves with
// the highlight. When the highlighted key is not in view, the first of these keys (not Home or
// End) brings the highlighted key's record, or the first record, into view and highlights it,
// without moving further. With a text result field a typed character extends the search text
// (TypeAhead) and highlights the first record whose result text begins with it, letter case
// ignored; a character that finds none is not kept. Backspace empties the search text.
//
// Failures: moving the dataset raises what the dataset raises; the list stays as it was.
#pragma once

#include <QKeyEvent>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DropDownPopup_p.h"
#include "TypeAhead_p.h"
#include "data/Value.h"

namespace data {
class TDataSet;
class TDataSource;
class TField;
}  // namespace data

namespace ui {

class LookupListPopup : public DropDownPopup {
 public:
  LookupListPopup(QLineEdit& editor, Hooks hooks);
  ~LookupListPopup() override;

  // Connects to `dataSet` with `keyField` as the key and `resultField` as the shown text,
  // `rows` rows high (clamped to 1..100), and takes `key` as the highlighted key. Moves the
  // dataset to the first record whose key equals `key`, or to its first record; then shows the
  // list as wide as the editor. Raises what finding the fields or moving raises, after
  // disconnecting.
  void Open(data::TDataSet& dataSet, const std::string& keyField, const std::string& resultField,
            data::Variant key, int rows, TypeAhead::Clock clock);
  // Ends the connection to the dataset, which stays where the list left it.
  void Disconnect();
  bool Connected() const;

  const data::Variant& HighlightedKey() const { return key_; }
  // The row showing the highlighted key, or -1 when it is not in view.
  int HighlightedRow() const;
  // Records in view (the rest of the rows are blank).
  int RecordCount() const { return static_cast<int>(window_.size()); }
  const std::string& SearchText() const { return search_.Text(); }
  // Whether typed characters search (the result field holds text).
  bool Searches() const { return searches_; }

  // Acts on a key typed while the list is open.
  void Key(const QKeyEvent& event);

  int RowSlots() const override { return rows_; }
  QString RowText(int row) const override;
  QString RowEntry(int row) const override;
  bool IsRowHighlighted(int row) const override;

 protected:
  void PressRow(int row) override;
  void WheelLines(int lines) override;

 private:
  class Link;
  struct Row {
    data::Variant key;
    std::string text;
    std::optional<data::TBookmark> bookmark;
  };
  // Reads the window of records the link holds.
  void Refresh();
  // The key of the dataset's current record.
  data::Variant CurrentKey() const;
  // Moves the highlight by `distance` records from the highlighted one (see the keys above).
  void MoveHighlight(int distance);
  // Highlights the dataset's current record.
  void TakeCurrent();
  void Search(const QString& typed);
  void ScrollAction(int action);
  void ScrollReleased(int position);
  void UpdateScrollBar();

  std::unique_ptr<data::TDataSource> source_;
  std::unique_ptr<Link> link_;
  data::TField* keyField_ = nullptr;
  data::TField* resultField_ = nullptr;
  data::Variant key_;
  // The highlighted record; nothing while it is only known by its key.
  std::optional<data::TBookmark> highlighted_;
  std::vector<Row> window_;
  int rows_ = 7;
  bool searches_ = false;
  TypeAhead search_{TypeAhead::SteadyMilliseconds};
};

}  // namespace ui
