// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's columns: what each shows (a field, found by name), how wide it is, its title and
// its pick list; and the collection that keeps them in the order the user sees.
//
// A column object keeps its identity when the user drags it elsewhere: its field, width,
// title and PickList go with it. Items(i) is the column at visual position i; the collection
// moves column objects between positions and never copies their contents.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TStrings.h"

namespace data {
class TField;
}

namespace ui {

class TDBGrid;
class TColumn;
class GridControl;

// Which drop-down a column's editor may offer; cbsAuto lets the column's field and PickList
// decide, cbsNone offers none. A design's cbsEllipsis (a button for a handler the program
// does not have) reads as cbsNone.
enum class TColumnButtonStyle { cbsAuto, cbsNone };

class TColumnTitle {
 public:
  // The caption set on the column, else the bound field's name, else the column's FieldName.
  std::string Caption() const;
  void SetCaption(std::string caption);

 private:
  friend class TColumn;
  explicit TColumnTitle(const TColumn& column) : column_(column) {}
  const TColumn& column_;
  std::optional<std::string> caption_;
};

class TColumn {
 public:
  // Columns are made by TDBGridColumns::Add; the grid owns them.
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  const std::string& FieldName() const { return fieldName_; }
  // Names the field to show; the grid binds it at once when its dataset is open.
  void SetFieldName(std::string name);
  // The bound field: the dataset's first field of that name (letter case ignored), or nullptr
  // while the grid has no dataset or no field matches. Owned by the dataset's owner.
  data::TField* Field() const { return field_; }

  // Entries of the column's drop-down list, in order; empty until the program fills it.
  platform::TStrings& PickList() { return pickList_; }
  const platform::TStrings& PickList() const { return pickList_; }

  TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TColumnButtonStyle style) { buttonStyle_ = style; }
  // Rows a drop-down list shows at once.
  int DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(int rows) { dropDownRows_ = rows; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Kept for the design; it has no effect on fields that are not object fields.
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded) { expanded_ = expanded; }

  // Width in pixels: the width set by the program or by the user's resize, else the width the
  // grid computes from the field's display width and the fonts (64 without a field).
  int Width() const { return width_ ? *width_ : defaultWidth_; }
  // Sets an explicit width, which the grid keeps from then on (at least 1 pixel).
  void SetWidth(int width);
  bool HasExplicitWidth() const { return width_.has_value(); }

  TColumnTitle& Title() { return title_; }
  const TColumnTitle& Title() const { return title_; }

  // Visual position in the grid.
  int Index() const;
  TDBGrid& Grid() const { return grid_; }

 private:
  friend class TDBGridColumns;
  friend class GridControl;  // binds the field and sets the computed width
  explicit TColumn(TDBGrid& grid) : grid_(grid), title_(*this) {}

  TDBGrid& grid_;
  std::string fieldName_;
  data::TField* field_ = nullptr;
  platform::TStrings pickList_;
  TColumnButtonStyle buttonStyle_ = TColumnButtonStyle::cbsAuto;
  int dropDownRows_ = 7;
  bool readOnly_ = false;
  bool expanded_ = true;
  std::optional<int> width_;
  int defaultWidth_ = 64;
  TColumnTitle title_;
};

class TDBGridColumns {
 public:
  explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}
  TDBGridColumns(const TDBGridColumns&) = delete;
  TDBGridColumns& operator=(const TDBGridColumns&) = delete;

  int Count() const { return static_cast<int>(visual_.size()); }
  // The column at visual position `index`; asserts 0 <= index < Count().
  TColumn* Items(int index) const;
  TColumn* operator[](int index) const { return Items(index); }
  // Appends a new column with default settings at the last visual position.
  TColumn* Add();
  // Moves the column at visual position `from` to position `to`; the column object (with its
  // field, width and PickList) moves, the others shift by one.
  void Move(int from, int to);
  // The visual position of `column`, or -1 when it is not one of these columns.
  int IndexOf(const TColumn* column) const;

 private:
  TDBGrid& grid_;
  std::vector<std::unique_ptr<TColumn>> owned_;  // in creation order
  std::vector<TColumn*> visual_;                 // in the order the user sees
};

}  // namespace ui
