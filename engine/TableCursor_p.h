// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the two table cursors, SqliteRecordset and PgRecordset, share (private to engine/):
// how a stored value is decoded into a Value, how a prefix matches, the check that a save
// writes no computed column, and the reports of bad stored values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

// A sink for a column kind's decoder (engine/ColumnKinds.h) that makes a Value, and keeps the
// stored value when it reads differently.
struct ValueSink {
  Value value;
  std::optional<Value> stored;
  void Null() { value = Value{}; }
  void Integer(std::int64_t v) { value = v; }
  void Real(double v) { value = v; }
  void Text(std::string_view v) { value.emplace<std::string>(v); }
  void Blob(const std::uint8_t* data, std::size_t size) { value.emplace<Bytes>(data, data + size); }
  void Stored(Value v) { stored = std::move(v); }
};

// Whether `value` begins with `prefix` without regard to case (Recordset::LocatePrefix): a
// text, or a whole number written in digits; no other value does.
bool StartsWithPrefix(const Value& value, std::string_view prefix);

// Throws Error when one of `values` goes to a column of `table` the database computes;
// `unsaved` ends the message.
void CheckColumnsWritable(const std::string& table, const std::vector<ColumnInfo>& columns,
                          const std::vector<Assignment>& values, const char* unsaved);

// The reports of stored values that do not fit their column. Each cell is reported once,
// however often its row is read again, and the reports wait until the dataset takes them
// (Recordset::TakeValueReports).
class BadValueReports {
 public:
  // Keeps "Table '<table>', row <row>: column '<name>' holds <what>; it is shown as blank",
  // unless the cell (`row`, column number `column`) was reported before.
  void Report(const std::string& table, Bookmark row, std::size_t column, const std::string& name,
              const std::string& what);
  // The reports kept since the last call, in the order they were made.
  std::vector<std::string> Take() { return std::exchange(reports_, {}); }

 private:
  std::set<std::pair<Bookmark, std::size_t>> reported_;  // cells whose bad value was reported
  std::vector<std::string> reports_;                     // not yet taken
};

}  // namespace engine::detail
