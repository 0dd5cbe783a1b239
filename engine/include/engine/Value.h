// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Values and column descriptions as the engine hands them to the data layer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One stored value: null, integer, real, text (UTF-8) or bytes.
using Bytes = std::vector<std::uint8_t>;
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;

inline bool IsNull(const Value& v) {
  return std::holds_alternative<std::monostate>(v);
}

// The column kinds the data layer binds fields to; each has the type name used in messages.
enum class ColumnKind {
  WideString,  // 16-bit text, fixed or variable length
  String,      // 8-bit text, variable length
  FixedChar,   // 8-bit text, fixed length
  Memo,        // long text
  SmallInt,    // 8- or 16-bit signed integer
  Word,        // 8- or 16-bit unsigned integer
  Integer,     // 32-bit integer; also NUMERIC(p,0) with p < 10
  AutoInc,     // 32-bit auto-number
  LargeInt,    // 64-bit integer
  BCD,         // other numeric, decimal or currency
  Float,       // floating point
  Boolean,
  DateTime,
  Date,
  Time,
  Bytes,
  VarBytes,
  Blob,
  Guid,
  Variant,
};

// "WideString", "Integer", "Float", ...
const char* TypeName(ColumnKind kind);
// True for the kinds whose stored values must be whole numbers in 32 bits (SmallInt, Word,
// Integer, AutoInc).
bool IsInteger32Kind(ColumnKind kind);

struct ColumnInfo {
  std::string name;          // as the table declares it
  std::string declaredType;  // SQLite's declared type, as written
  ColumnKind kind = ColumnKind::Variant;
  int size = 0;           // declared length in characters or bytes; 0 when none
  bool updatable = true;  // false for a read-only file and for computed columns
};

// Every failure of the engine. what() is the description the user reads, already without
// trailing full stops, blanks and control characters, and naming the file, table, column or
// row concerned where there is one.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& description);
};

// A save refused because another program changed or deleted the row since it was read: the
// row as the caller holds it is out of date.
class RowConflictError : public Error {
 public:
  using Error::Error;
};

// Removes trailing full stops, blanks and control characters from an engine description.
std::string CleanDescription(std::string_view description);

}  // namespace engine
