// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TableCursor_p.h"

#include <cassert>

#include "Refusals_p.h"

#include "engine/Criterion.h"
#include "platform/Text.h"

namespace engine::detail {

// Finds the rows of many keys in one pass, beside the prefix test, write check and bad-value log.
// The constructor splits the keys into folded texts and others, leaving nulls out; Offer tries a
// stored value against both groups, and Take records the hit. The keys are held by reference, so
// they must outlive this object unchanged.
KeysSought::KeysSought(const std::vector<Value>& values) : values_(values), found_(values.size()) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (IsNull(values[i])) continue;
    if (const auto* text = std::get_if<std::string>(&values[i])) {
      texts_.emplace(platform::FoldCase(*text), i);
      textIndexes_.push_back(i);
    } else {
      others_.push_back(i);
    }
  }
  open_ = textIndexes_.size() + others_.size();
}

void KeysSought::Take(std::size_t i, Bookmark bookmark) {
  // The first row offered wins, and open_ drops once per key.
  if (found_[i]) return;
  found_[i] = bookmark;
  --open_;
}

void KeysSought::Offer(const Value& stored, Bookmark bookmark) {
  if (const auto* text = std::get_if<std::string>(&stored)) {
    // Keys may repeat: "abc" and "ABC" fold alike, and both take the bookmark.
    const auto [begin, end] = texts_.equal_range(platform::FoldCase(*text));
    for (auto it = begin; it != end; ++it) Take(it->second, bookmark);
  } else if (!IsNull(stored)) {
    // A stored number 42 equals the text key "42.0" by value, which the folded lookup would miss.
    for (std::size_t i : textIndexes_)
      if (Matches(stored, CompareOp::Equal, values_[i])) Take(i, bookmark);
  }
  for (std::size_t i : others_)
    if (Matches(stored, CompareOp::Equal, values_[i])) Take(i, bookmark);
}

bool StartsWithPrefix(const Value& value, std::string_view prefix) {
  if (const auto* text = std::get_if<std::string>(&value))
    return platform::StartsWithText(*text, prefix);
  // Prefix "12" matches 1205; a real never matches.
  if (const auto* number = std::get_if<std::int64_t>(&value))
    return platform::StartsWithText(std::to_string(*number), prefix);
  return false;
}

void CheckColumnsWritable(const std::string& table, const std::vector<ColumnInfo>& columns,
                          const std::vector<Assignment>& values, const char* unsaved) {
  for (const Assignment& assignment : values) {
    assert(assignment.column < columns.size() && "Assignment: column index out of range");
    // Where assert is compiled out, at() still throws on a bad index.
    const ColumnInfo& column = columns.at(assignment.column);
    if (!column.updatable)
      throw Error("The column '" + column.name + "' of table '" + table +
                  "' cannot be written: the database computes its values" + unsaved);
  }
}

void BadValueReports::Report(const std::string& table, Bookmark row, std::size_t column,
                             const std::string& name, const std::string& what) {
  // Take leaves reported_ filled, so a cell already taken stays silent.
  if (!reported_.emplace(row, column).second) return;
  reports_.push_back(BadValueText(table, row, name, what) + "; it is shown as blank");
}

}  // namespace engine::detail
