// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/LegacyImport.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <optional>
#include <set>

#include "engine/Connection.h"
#include "engine/ConnectionString.h"
#include "engine/NewDatabase.h"
#include "platform/Text.h"
#include "tools/FileInProgress.h"

namespace tools {
namespace {

using engine::Error;
using engine::JetColumn;
using engine::JetTable;
using engine::JetType;
using engine::Value;
using Rows = std::vector<std::vector<Value>>;

constexpr std::size_t kShownTextBytes = 40;

// "name" with any '"' doubled: an identifier SQL cannot read as anything else.
std::string Quote(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    throw Error("The name '" + std::string(name.substr(0, name.find('\0'))) +
                "...' holds a NUL character and cannot be used in SQLite");
  std::string quoted = "\"";
  for (const char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

// The AutoNumber column that is its table's whole primary key, ascending: it becomes the
// rowid ("INTEGER PRIMARY KEY"), so new rows the program adds are numbered after the last.
std::optional<std::size_t> RowidColumn(const JetTable& table) {
  for (const engine::JetIndex& index : table.indexes) {
    if (!index.primaryKey || index.keys.size() != 1 || index.keys[0].descending) continue;
    const JetColumn& column = table.columns[index.keys[0].column];
    if (column.type == JetType::LongInteger && column.autoNumber) return index.keys[0].column;
  }
  return std::nullopt;
}

std::string KeyList(const JetTable& table, const engine::JetIndex& index) {
  std::string list;
  for (const engine::JetIndex::Key& key : index.keys) {
    if (!list.empty()) list += ", ";
    list += Quote(table.columns[key.column].name) + (key.descending ? " DESC" : "");
  }
  return list;
}

std::string CreateTableSql(const JetTable& table, std::optional<std::size_t> rowid) {
  std::string sql = "CREATE TABLE " + Quote(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sql += (i ? ", " : "") + Quote(table.columns[i].name) + " ";
    sql += rowid == i ? "INTEGER PRIMARY KEY AUTOINCREMENT" : SqliteTypeFor(table.columns[i]);
  }
  for (const engine::JetIndex& index : table.indexes) {
    if (index.primaryKey && !rowid) sql += ", PRIMARY KEY (" + KeyList(table, index) + ")";
  }
  return sql + ")";
}

// SQLite's index names are shared by the whole file, Jet's belong to their table: each index
// is named after its table, with a number added when two names would meet.
std::vector<std::string> CreateIndexSql(const JetTable& table, std::set<std::string>& used) {
  std::vector<std::string> statements;
  for (const engine::JetIndex& index : table.indexes) {
    if (index.primaryKey) continue;
    std::string name = table.name + "_" + index.name;
    for (int n = 2; used.count(platform::FoldCase(name)); ++n)
      name = table.name + "_" + index.name + "_" + std::to_string(n);
    used.insert(platform::FoldCase(name));
    statements.push_back(std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
                         Quote(name) + " ON " + Quote(table.name) + " (" + KeyList(table, index) +
                         ")");
  }
  return statements;
}

// A value as a mismatch message shows it.
std::string Shown(const Value& value) {
  if (engine::IsNull(value)) return "null";
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&value)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *real);
    return text;
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (text->size() <= kShownTextBytes) return "'" + *text + "'";
    std::size_t cut = kShownTextBytes;
    while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80) --cut;
    return "'" + text->substr(0, cut) + "...'";
  }
  return std::to_string(std::get<engine::Bytes>(value).size()) + " bytes";
}

// Compares the copy of `table` with its original `rows`: the same columns with the same
// kinds, as many rows, and every value equal (a real equal as a number, text and bytes byte for
// byte, null only where null was).
void CheckCopy(const JetTable& table, Rows rows, engine::Connection& copy,
               std::optional<std::size_t> rowid) {
  const std::string where = "Table '" + table.name + "'";
  const auto mismatch = [&](const std::string& what) {
    throw Error(where + ": the copy does not match the original (" + what + ")");
  };
  const std::unique_ptr<engine::Recordset> cursor =
      copy.Execute("Select * from " + Quote(table.name));
  const std::vector<engine::ColumnInfo>& columns = cursor->Columns();
  if (columns.size() != table.columns.size())
    mismatch(std::to_string(columns.size()) + " columns instead of " +
             std::to_string(table.columns.size()));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const JetColumn& original = table.columns[i];
    const engine::ColumnKind kind = rowid == i ? engine::ColumnKind::Integer : original.kind;
    if (columns[i].name != original.name || columns[i].kind != kind)
      mismatch("column " + std::to_string(i + 1) + " reads as '" + columns[i].name + "' " +
               engine::TypeName(columns[i].kind) + ", not '" + original.name + "' " +
               engine::TypeName(kind));
  }
  const std::unique_ptr<engine::Clone> copied = cursor->OpenClone();
  if (copied->RowCount() != rows.size())
    mismatch(std::to_string(copied->RowCount()) + " rows instead of " +
             std::to_string(rows.size()));
  // The copy comes in rowid order: the original order, or the AutoNumber's when it is the rowid.
  if (rowid)
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      return std::get<std::int64_t>(a[*rowid]) < std::get<std::int64_t>(b[*rowid]);
    });
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const engine::Row& row = copied->RowAt(r);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (row.values[c] == rows[r][c]) continue;
      mismatch("row " + std::to_string(r + 1) + ", column '" + columns[c].name + "' holds " +
               Shown(row.values[c]) + " instead of " + Shown(rows[r][c]));
    }
  }
}

}  // namespace

std::string SqliteTypeFor(const JetColumn& column) {
  switch (column.type) {
    case JetType::YesNo:
      return "BOOLEAN";
    case JetType::Byte:
      return "TINYINT";
    case JetType::Integer:
      return "SMALLINT";
    case JetType::LongInteger:
      return column.autoNumber ? "COUNTER" : "INTEGER";
    case JetType::Currency:
      // Kept as text: a name with TEXT gives text affinity, which keeps every digit, where
      // DECIMAL alone would round the value to a real (engine/ColumnKinds reads it as BCD).
      return "DECIMAL TEXT(19,4)";
    case JetType::Single:
      return "REAL";
    case JetType::Double:
      return "DOUBLE";
    case JetType::DateTime:
      return "DATETIME";
    case JetType::Binary:
      return (column.fixedLength ? "BINARY(" : "VARBINARY(") + std::to_string(column.size) + ")";
    case JetType::Text:
      return "VARCHAR(" + std::to_string(column.size) + ")";
    case JetType::OleObject:
      return "BLOB";
    case JetType::Memo:
      // LONGTEXT rather than MEMO: a name without TEXT would give numeric affinity, and "012"
      // would be stored as the number 12.
      return "LONGTEXT";
    case JetType::ReplicationId:
      return "GUID";
    case JetType::Decimal:
      if (column.kind == engine::ColumnKind::Integer)
        return "DECIMAL(" + std::to_string(column.precision) + ",0)";
      return "DECIMAL TEXT(" + std::to_string(column.precision) + "," +
             std::to_string(column.scale) + ")";
    case JetType::Unsupported:
      break;
  }
  assert(false && "SqliteTypeFor: a column of an unsupported type has no SQLite type");
  return {};
}

ImportSummary ImportLegacyDatabase(const std::string& from, const std::string& to,
                                   const ImportProgress& progress) {
  ImportSummary summary;
  // Written under a name of our own beside the target, so that the target's name appears only
  // once the copy is complete and checked.
  WriteNewFile(to, [&](const FileInProgress& written) {
    engine::JetFile source(from);
    if (source.TableNames().empty())
      throw Error("The old Access file '" + from +
                  "' holds no tables: there is nothing to convert, and nothing was written");
    std::vector<JetTable> tables;
    for (const std::string& name : source.TableNames()) {
      JetTable table = source.ReadTable(name);
      for (const JetColumn& column : table.columns) {
        if (column.type == JetType::Unsupported)
          throw Error("Table '" + table.name + "', column '" + column.name + "' is of a type (" +
                      column.typeName + ") that cannot be converted; nothing was written");
      }
      tables.push_back(std::move(table));
    }

    {
      engine::NewDatabase target(written.Path(), engine::NewDatabase::Creation::kCallersEmpty);
      std::set<std::string> indexNames;
      for (const JetTable& table : tables) {
        target.Execute(CreateTableSql(table, RowidColumn(table)));
        for (const std::string& statement : CreateIndexSql(table, indexNames))
          target.Execute(statement);
        std::vector<std::string> names;
        for (const JetColumn& column : table.columns) names.push_back(column.name);
        engine::NewDatabase::Inserter inserter = target.PrepareInsert(table.name, names);
        for (const std::vector<Value>& row : source.ReadRows(table)) inserter.Add(row);
      }
      target.Commit();
    }
    engine::ConnectionString settings =
        engine::ConnectionString::Parse("Provider=Microsoft.Jet.OLEDB.4.0");
    settings.Set("Data Source", written.Name());
    const std::unique_ptr<engine::Connection> copy =
        engine::Connection::Open(settings.Text(), written.Folder());
    for (const JetTable& table : tables) {
      Rows rows = source.ReadRows(table);
      const std::size_t count = rows.size();
      CheckCopy(table, std::move(rows), *copy, RowidColumn(table));
      summary.tables.push_back(
          {table.name, count, table.columns.size(), table.indexes.size(), table.leftOutIndexes});
      summary.rows += count;
      if (progress) progress(summary.tables.back());
    }
  });
  return summary;
}

}  // namespace tools
