// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TableCursor_p.h"

#include <cassert>

#include "platform/Text.h"

namespace engine::detail {

bool StartsWithPrefix(const Value& value, std::string_view prefix) {
  if (const auto* text = std::get_if<std::string>(&value))
    return platform::StartsWithText(*text, prefix);
  if (const auto* number = std::get_if<std::int64_t>(&value))
    return platform::StartsWithText(std::to_string(*number), prefix);
  return false;
}

void CheckColumnsWritable(const std::string& table, const std::vector<ColumnInfo>& columns,
                          const std::vector<Assignment>& values, const char* unsaved) {
  for (const Assignment& assignment : values) {
    assert(assignment.column < columns.size() && "Assignment: column index out of range");
    const ColumnInfo& column = columns.at(assignment.column);
    if (!column.updatable)
      throw Error("The column '" + column.name + "' of table '" + table +
                  "' cannot be written: the database computes its values" + unsaved);
  }
}

void BadValueReports::Report(const std::string& table, Bookmark row, std::size_t column,
                             const std::string& name, const std::string& what) {
  if (!reported_.emplace(row, column).second) return;
  reports_.push_back("Table '" + table + "', row " + std::to_string(row) + ": column '" + name +
                     "' holds " + what + "; it is shown as blank");
}

}  // namespace engine::detail
