// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The read-only provider for legacy Microsoft Access files (Jet 3 and Jet 4).
//
// A result set reads its table once, whole, when the command runs: such files are small, and a
// file that is only read cannot change under the cursor through this program. Bookmarks are the
// row's ordinal plus one, in the order the file stores the rows. Every save fails.
#include "Provider_p.h"

#include <algorithm>
#include <filesystem>

#include "Command_p.h"
#include "MemoryClone_p.h"
#include "Refusals_p.h"
#include "engine/Criterion.h"
#include "engine/JetFile.h"
#include "platform/Text.h"

namespace engine::detail {
namespace {

// `word` as one shell argument: as it is when it holds only letters, digits and "._-", else in
// single quotes.
std::string ShellWord(const std::string& word) {
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
  if (plain && !word.empty()) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class JetRecordset : public Recordset {
 public:
  JetRecordset(std::string path, std::string table, std::vector<ColumnInfo> columns,
               std::vector<Row> rows)
      : path_(std::move(path)),
        table_(std::move(table)),
        columns_(std::move(columns)),
        rows_(std::move(rows)) {}

  const std::string& TableName() const override { return table_; }
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool IsUpdatable() const override { return false; }
  std::string ReadOnlyReason() const override {
    return "The database file '" + path_ +
           "' is in the old Microsoft Access format and is open read-only";
  }

  std::vector<Row> First(std::size_t count) override {
    return Slice(0, std::min(count, rows_.size()));
  }
  std::vector<Row> Last(std::size_t count) override {
    const std::size_t taken = std::min(count, rows_.size());
    return Slice(rows_.size() - taken, rows_.size());
  }
  std::vector<Row> After(Bookmark bookmark, std::size_t count) override {
    const std::size_t begin = PositionAfter(bookmark);
    return Slice(begin, begin + std::min(count, rows_.size() - begin));
  }
  std::vector<Row> Before(Bookmark bookmark, std::size_t count) override {
    const std::size_t end = PositionOf(bookmark);
    return Slice(end - std::min(count, end), end);
  }
  std::optional<Row> Fetch(Bookmark bookmark) override {
    if (bookmark < 1 || static_cast<std::size_t>(bookmark) > rows_.size()) return std::nullopt;
    return rows_[static_cast<std::size_t>(bookmark - 1)];
  }
  std::optional<Row> LocatePrefix(std::size_t column, std::string_view prefix) override {
    return FirstWhere(column, [prefix](const Value& value) {
      if (const auto* text = std::get_if<std::string>(&value))
        return platform::StartsWithText(*text, prefix);
      if (const auto* number = std::get_if<std::int64_t>(&value))
        return platform::StartsWithText(std::to_string(*number), prefix);
      return false;
    });
  }
  std::optional<Row> Locate(std::size_t column, const Value& value) override {
    return FirstWhere(
        column, [&value](const Value& stored) { return Matches(stored, CompareOp::Equal, value); });
  }

  Row Insert(const std::vector<Assignment>&) override { Refuse(kNothingSaved); }
  Row Update(const Row&, const std::vector<Assignment>&) override { Refuse(kNothingSaved); }
  void Delete(const Row&) override { Refuse(kNothingDeleted); }

  std::unique_ptr<Clone> OpenClone() override { return MakeMemoryClone(table_, columns_, rows_); }

 private:
  // Rows are numbered 1..n, so the position of a bookmark is where its row stands or would.
  std::size_t PositionOf(Bookmark bookmark) const {
    return static_cast<std::size_t>(
        std::clamp<Bookmark>(bookmark - 1, 0, static_cast<Bookmark>(rows_.size())));
  }
  std::size_t PositionAfter(Bookmark bookmark) const {
    return static_cast<std::size_t>(
        std::clamp<Bookmark>(bookmark, 0, static_cast<Bookmark>(rows_.size())));
  }
  std::vector<Row> Slice(std::size_t begin, std::size_t end) const {
    return {rows_.begin() + static_cast<std::ptrdiff_t>(begin),
            rows_.begin() + static_cast<std::ptrdiff_t>(end)};
  }
  template <typename Test>
  std::optional<Row> FirstWhere(std::size_t column, Test test) const {
    for (const Row& row : rows_) {
      if (test(row.values.at(column))) return row;
    }
    return std::nullopt;
  }
  [[noreturn]] void Refuse(const char* unsaved) const { throw Error(ReadOnlyReason() + unsaved); }

  std::string path_;
  std::string table_;
  std::vector<ColumnInfo> columns_;
  std::vector<Row> rows_;
};

class JetConnection : public Connection {
 public:
  explicit JetConnection(std::unique_ptr<JetFile> file) : file_(std::move(file)) {}

  const std::string& Path() const override { return file_->Path(); }
  bool IsReadOnly() const override { return true; }
  // Nothing here waits for a lock: the file is read, never locked.
  void SetBusyTimeout(int) override {}
  void SetBusyWaitHook(std::function<void()>) override {}

  std::string Notice() const override {
    const std::string name = std::filesystem::path(Path()).filename().string();
    return "The database file '" + Path() + "' is in the old Microsoft Access (Jet " +
           std::to_string(file_->Version()) +
           ") format. It has been opened read-only: you can see its data, but no change can "
           "be saved.\n\nTo convert it, close this program and run\n\n    salesdb import " +
           ShellWord(name) + " " + ShellWord("new." + name) +
           "\n\nin the folder that holds it, then replace " + name + " with new." + name + ".";
  }

  std::unique_ptr<Recordset> Execute(std::string_view commandText) override {
    const JetTable table = file_->ReadTable(TableOfSelectAll(commandText));
    const std::vector<std::vector<Value>> values = file_->ReadRows(table);
    // A column of a type that has no kind is not listed, as with any provider.
    std::vector<std::size_t> listed;
    std::vector<ColumnInfo> columns;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const JetColumn& column = table.columns[i];
      if (column.type == JetType::Unsupported) continue;
      listed.push_back(i);
      columns.push_back({column.name, column.typeName, column.kind, column.size, false});
    }
    std::vector<Row> rows;
    rows.reserve(values.size());
    for (const std::vector<Value>& stored : values) {
      Row row;
      row.bookmark = static_cast<Bookmark>(rows.size() + 1);
      for (const std::size_t i : listed) row.values.push_back(stored[i]);
      rows.push_back(std::move(row));
    }
    return std::make_unique<JetRecordset>(Path(), table.name, std::move(columns), std::move(rows));
  }

 private:
  std::unique_ptr<JetFile> file_;
};

}  // namespace

std::unique_ptr<Connection> OpenAccessFile(const std::string& path) {
  return std::make_unique<JetConnection>(std::make_unique<JetFile>(path));
}

}  // namespace engine::detail
