// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/Value.h"

#include "engine/Recordset.h"

namespace engine {

// Small helpers over values and errors: they name column kinds, trim error descriptions and pick
// the value of a row as stored. They share no state and can be called in any order. The kind names
// come back as string literals, so callers never free them.
const char* TypeName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::WideString:
      return "WideString";
    case ColumnKind::String:
      return "String";
    case ColumnKind::FixedChar:
      return "FixedChar";
    case ColumnKind::Memo:
      return "Memo";
    case ColumnKind::SmallInt:
      return "SmallInt";
    case ColumnKind::Word:
      return "Word";
    case ColumnKind::Integer:
      return "Integer";
    case ColumnKind::AutoInc:
      return "AutoInc";
    case ColumnKind::LargeInt:
      return "LargeInt";
    case ColumnKind::BCD:
      return "BCD";
    case ColumnKind::Float:
      return "Float";
    case ColumnKind::Boolean:
      return "Boolean";
    case ColumnKind::DateTime:
      return "DateTime";
    case ColumnKind::Date:
      return "Date";
    case ColumnKind::Time:
      return "Time";
    case ColumnKind::Bytes:
      return "Bytes";
    case ColumnKind::VarBytes:
      return "VarBytes";
    case ColumnKind::Blob:
      return "Blob";
    case ColumnKind::Guid:
      return "Guid";
    case ColumnKind::Variant:
      return "Variant";
  }
  // Reached only by a number outside the enumerators, for instance one cast from an integer.
  return "Variant";
}

bool IsInteger32Kind(ColumnKind kind) {
  return kind == ColumnKind::SmallInt || kind == ColumnKind::Word || kind == ColumnKind::Integer ||
         kind == ColumnKind::AutoInc;
}

Error::Error(const std::string& description) : std::runtime_error(description) {}

// Cuts dots, blanks and control characters off the end only: "disk full.\r\n" becomes "disk full",
// and a text of nothing else becomes empty.
std::string CleanDescription(std::string_view description) {
  std::size_t end = description.size();
  while (end > 0) {
    // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and get cut.
    const auto c = static_cast<unsigned char>(description[end - 1]);
    if (c != '.' && c != ' ' && c >= 0x20 && c != 0x7f) break;
    --end;
  }
  return std::string(description.substr(0, end));
}

// Looks first among the values kept because they read differently, then falls back to the decoded
// one; at() throws when the column is past the row's end.
const Value& StoredValueOf(const Row& row, std::size_t column) {
  for (const StoredValue& stored : row.stored) {
    if (stored.column == column) return stored.value;
  }
  return row.values.at(column);
}

}  // namespace engine
