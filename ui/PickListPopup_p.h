// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// PickListPopup: the drop-down list of a column's fixed text entries (its PickList).
//
// It shows a PickListContent, painting only the rows in view, so an opening costs the same for
// ten entries as for a hundred thousand. While open it holds the highlighted entry (or none),
// the first entry in view and the type-ahead search text.
//
// Keys (Key): Up, Down, Page Up, Page Down (by the rows in view less one), Home and End move
// the highlight; a typed character extends the search text (TypeAhead) and highlights the first
// entry that begins with it, letter case ignored; Backspace empties the search text. Every
// other key is ignored.
//
// A content still filling (its entries come from a background read) shows what has come, with
// a last line, also the list's accessible description, saying that it is still filling; the
// keys, the search and the choice work on what is there, and a search text that finds nothing
// yet is looked for again among the entries as they come.
#pragma once

#include <QKeyEvent>

#include "DropDownPopup_p.h"
#include "PickListContent_p.h"
#include "TypeAhead_p.h"

namespace ui {

class PickListPopup : public DropDownPopup {
 public:
  PickListPopup(QLineEdit& editor, Hooks hooks);

  // Shows `content` (which the caller keeps unchanged while the list is open), `dropDownRows`
  // rows high (at least 1) or fewer when there are fewer entries, as wide as the editor or as
  // the widest entry needs, with the first entry whose value equals the editor's text (letter
  // case ignored) highlighted.
  void Open(const PickListContent& content, int dropDownRows, TypeAhead::Clock clock);

  // The content grew (or started over) while the list is open: `before` entries were shown.
  // The rows, the scroll bar and the status line follow; a search text or the editor's text
  // not yet found is looked for among the new entries.
  void Grown(int before);

  int Count() const;
  // The highlighted entry, or -1.
  int Highlighted() const { return highlighted_; }
  // The first entry in view.
  int TopRow() const { return top_; }
  // Highlights entry `index` (-1: none) and scrolls it into view.
  void SetHighlighted(int index);
  const std::string& SearchText() const { return search_.Text(); }
  // Acts on a key typed while the list is open.
  void Key(const QKeyEvent& event);

  int RowSlots() const override { return rows_; }
  QString RowText(int row) const override;
  QString RowEntry(int row) const override;
  bool IsRowHighlighted(int row) const override { return top_ + row == highlighted_; }

 protected:
  void PressRow(int row) override;
  void WheelLines(int lines) override;

 private:
  void Search(const QString& typed);
  void ScrollTo(int top);
  // The rows, the scroll bar and the status line for the entries there are now.
  void Fit();
  int dropDownRows_ = 1;

  const PickListContent* content_ = nullptr;
  int rows_ = 1;
  int top_ = 0;
  int highlighted_ = -1;
  int match_ = -1;  // the entry the search text found, or -1
  // The search text found nothing while the list fills, and no other key moved the highlight
  // since: the entries still to come are searched as they come.
  bool searchWaits_ = false;
  TypeAhead search_{TypeAhead::SteadyMilliseconds};
};

}  // namespace ui
