// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A legacy Microsoft Access database file (Jet 3 or Jet 4, "*.mdb"), read through libmdb.
// Nothing here ever writes the file. The engine's read-only provider for such files and the
// import that converts them to SQLite both read through this class, so they see the same
// tables, columns and values.
//
// Values by Jet type (engine::Value):
//   Text, Memo                     UTF-8 text, read whole (JetValue.h decodes it)
//   Byte, Integer, Long Integer    integer (AutoNumber is a Long Integer)
//   Single, Double                 real (a Single widened exactly)
//   Currency                       exact decimal text with four decimals ("3.5000")
//   Decimal(p,s)                   exact decimal text with s decimals; an integer when s is 0
//                                  and p is below 10 (the kind Integer)
//   Date/Time                      ISO 8601 text to the millisecond ("1974-09-21 00:00:00")
//   Yes/No                         integer 1 (yes) or 0 (no); never null
//   Replication ID (GUID)          text "{6B29FC40-CA47-1067-B31D-00DD010662DA}"
//   OLE Object, Binary             bytes
// Null stays null, apart from the empty text and the empty bytes.
//
// Failures throw engine::Error naming the file ("The database file '...' is damaged (...)"),
// or the table, row and column of a value that cannot be read. A file whose header is not that
// of Jet 3 or Jet 4 is refused before libmdb sees it. Damage is reported rather than read past:
// a file cut short, a catalog or table definition that cannot be read, a value that does not
// fit its type, a long value whose pages do not add up, and a table that yields fewer rows than
// its definition records (more is accepted: a file closed without updating its counts holds
// them). libmdb itself may write notes about damage to stderr.
//
// libmdb is not written for hostile input: each read (the catalog when the file opens, a
// table's definition, its rows) runs in a child process of its own (engine/Isolated_p.h), so
// that libmdb crashing or looping on a damaged file ends that child, never the program, and is
// reported as "The database file '...' is damaged (the old-format reader crashed on it: ...)".
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Value.h"

namespace engine {

enum class JetType {
  YesNo,
  Byte,
  Integer,
  LongInteger,
  Currency,
  Single,
  Double,
  DateTime,
  Binary,
  Text,
  OleObject,
  Memo,
  ReplicationId,
  Decimal,
  Unsupported,  // a type this reader does not convert; its values read as null
};

struct JetColumn {
  std::string name;
  JetType type = JetType::Unsupported;
  int typeCode = 0;                       // the type number stored in the file, for messages
  int size = 0;                           // Text: characters; Binary: bytes; 0 otherwise
  int precision = 0;                      // Decimal only
  int scale = 0;                          // Decimal only
  bool autoNumber = false;                // a Long Integer numbered by the database
  bool fixedLength = false;               // Binary only
  ColumnKind kind = ColumnKind::Variant;  // the kind the data layer binds to
  std::string typeName;                   // as Access names it: "Text(50)", "AutoNumber", ...
};

struct JetIndex {
  struct Key {
    std::size_t column;  // index into JetTable::columns
    bool descending = false;
  };
  std::string name;
  bool primaryKey = false;
  bool unique = false;
  std::vector<Key> keys;
};

struct JetTable {
  std::string name;
  std::vector<JetColumn> columns;  // in the table's column order
  std::vector<JetIndex> indexes;   // the primary key and the other indexes; relations left out
  // The indexes whose definitions libmdb could not read, as a message names them ("'id2'", or
  // "number 3" when even the name is lost). They are not in `indexes`; the rows read whole.
  std::vector<std::string> leftOutIndexes;
  std::size_t rowCount = 0;  // as the table's definition records it
};

class JetFile {
 public:
  // How long one read may take; libmdb loops without end on some damaged files.
  static constexpr std::chrono::seconds kReadLimit{60};

  // Opens the file `path` for reading and reads its catalog. Throws engine::Error when the
  // file is missing or unreadable, is not a Jet 3 or Jet 4 file (an Access 2007 .accdb file
  // is named as such), or is damaged. A read that runs past `readLimit` is ended and reported
  // as damage.
  explicit JetFile(const std::string& path, std::chrono::milliseconds readLimit = kReadLimit);
  ~JetFile();
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  const std::string& Path() const;
  int Version() const;  // 3 or 4
  // The user tables, in catalog order; system tables, queries and linked tables are left out.
  const std::vector<std::string>& TableNames() const;

  // The table named `name` (letter case ignored). Throws engine::Error when there is none and
  // when its columns cannot be read; an index that cannot be read is only left out
  // (JetTable::leftOutIndexes).
  JetTable ReadTable(std::string_view name);
  // Every row of `table` (as ReadTable gave it), in the order the file stores them, one value
  // per column. Throws engine::Error naming the table, row and column of a value that cannot
  // be read, and when fewer rows can be read than the definition records.
  std::vector<std::vector<Value>> ReadRows(const JetTable& table);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
