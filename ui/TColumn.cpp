// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/TColumn.h"

#include <algorithm>
#include <cassert>

#include "data/TField.h"
#include "ui/TDBGrid.h"

namespace ui {

// Holds a grid's columns twice: owned_ keeps them alive in the order they were added, while
// visual_ points to the same objects in display order, so a move never touches ownership. The
// setters here and Add end in the grid's ColumnsChanged, which lays it out again; Move reports
// both positions through ColumnMoved instead.
std::string TColumnTitle::Caption() const {
  if (caption_) return *caption_;
  if (const data::TField* field = column_.Field()) return field->FieldName();
  return column_.FieldName();
}

void TColumnTitle::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  column_.Grid().ColumnsChanged();
}

void TColumn::SetFieldName(std::string name) {
  fieldName_ = std::move(name);
  grid_.ColumnsChanged();
}

void TColumn::SetWidth(int width) {
  width_ = std::max(1, width);
  grid_.ColumnsChanged();
}

int TColumn::Index() const {
  return grid_.Columns().IndexOf(this);
}

TColumn* TDBGridColumns::Items(int index) const {
  assert(index >= 0 && index < Count() && "column index out of range");
  return visual_[static_cast<std::size_t>(index)];
}

TColumn* TDBGridColumns::Add() {
  owned_.push_back(std::unique_ptr<TColumn>(new TColumn(grid_)));
  visual_.push_back(owned_.back().get());
  grid_.ColumnsChanged();
  return visual_.back();
}

void TDBGridColumns::Move(int from, int to) {
  assert(from >= 0 && from < Count() && to >= 0 && to < Count() && "column move out of range");
  if (from == to) return;
  TColumn* moved = visual_[static_cast<std::size_t>(from)];
  visual_.erase(visual_.begin() + from);
  // `to` counts positions after the erase, so it is the column's final index: moving 0 to 2 in A,
  // B, C leaves B, C and then gives B, C, A.
  visual_.insert(visual_.begin() + to, moved);
  grid_.ColumnMoved(from, to);
}

int TDBGridColumns::IndexOf(const TColumn* column) const {
  auto it = std::find(visual_.begin(), visual_.end(), column);
  return it == visual_.end() ? -1 : static_cast<int>(it - visual_.begin());
}

}  // namespace ui
