// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the two table cursors, SqliteRecordset and PgRecordset, share (private to engine/):
// how a stored value is decoded into a Value, how a prefix matches, the keys one pass of
// LocateEach looks for, the check that a save writes no computed column, and the reports of bad
// stored values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

// A sink for a column kind's decoder (ColumnKinds_p.h) that makes a Value, and keeps the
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

// The values one pass over a table looks for (Recordset::LocateEach), and the first row, in the
// order the pass offers them, that holds each: a stored text equals a text exactly when both
// fold alike, so texts are found by their folded form; every other pairing is left to Matches.
class KeysSought {
 public:
  explicit KeysSought(const std::vector<Value>& values);
  // How many values (not null) have found no row yet.
  std::size_t Open() const { return open_; }
  // Takes `bookmark` for each value not found yet that `stored` equals.
  void Offer(const Value& stored, Bookmark bookmark);
  // Per value, the bookmark of its row; nothing when none (or a null value).
  const std::vector<std::optional<Bookmark>>& Found() const { return found_; }

 private:
  void Take(std::size_t i, Bookmark bookmark);
  const std::vector<Value>& values_;
  std::unordered_multimap<std::string, std::size_t> texts_;
  std::vector<std::size_t> textIndexes_;
  std::vector<std::size_t> others_;
  std::vector<std::optional<Bookmark>> found_;
  std::size_t open_ = 0;
};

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
