// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/ColumnKinds_p.h"

#include <gtest/gtest.h>

namespace {

using engine::ColumnKind;

// These tests pin how a declared column type becomes a field kind, a size and a printable kind
// name. One table drives the main test: each declared type goes through KindFromDeclaredType, and
// the kind that comes back goes on to TypeName, so a row checks both calls. The smaller tests
// cover kinds the table does not reach, the set of kinds that count as 32-bit integers, and the
// trimming of error texts. They share no state and can run in any order.
struct KindCase {
  const char* declared;
  ColumnKind kind;
  // The length in brackets, expected for text and byte kinds only. It is 0 when no length is given
  // or it is not a number, as in VARCHAR(abc), and also for numeric types: NUMERIC(9,0) gives 0,
  // not 9.
  int size;
  const char* typeName;
};

TEST(ColumnKinds, MapsDeclaredTypes) {
  // Digits decide between Integer and BCD. Nine digits with no decimals reach at most 999,999,999,
  // which fits 32 bits, while ten can pass 2,147,483,647, so NUMERIC(10,0) is BCD. In the affinity
  // rows a part of the name decides: POINT contains INT, and STRING contains none of the known
  // parts, so it falls to numeric.
  const KindCase cases[] = {
      {"TEXT", ColumnKind::WideString, 0, "WideString"},
      {"TEXT(50)", ColumnKind::WideString, 50, "WideString"},
      {"VARCHAR(12)", ColumnKind::WideString, 12, "WideString"},
      {"varchar (15)", ColumnKind::WideString, 15, "WideString"},
      {"NVARCHAR(20)", ColumnKind::WideString, 20, "WideString"},
      {"CHAR(4)", ColumnKind::WideString, 4, "WideString"},
      {"NCHAR(2)", ColumnKind::WideString, 2, "WideString"},
      {"CHARACTER VARYING(30)", ColumnKind::WideString, 30, "WideString"},
      {"MEMO", ColumnKind::Memo, 0, "Memo"},
      {"LongText", ColumnKind::Memo, 0, "Memo"},
      {"CLOB", ColumnKind::Memo, 0, "Memo"},
      {"INTEGER", ColumnKind::Integer, 0, "Integer"},
      {"int", ColumnKind::Integer, 0, "Integer"},
      {"LONG", ColumnKind::Integer, 0, "Integer"},
      {"SMALLINT", ColumnKind::SmallInt, 0, "SmallInt"},
      {"SHORT", ColumnKind::SmallInt, 0, "SmallInt"},
      {"TINYINT", ColumnKind::Word, 0, "Word"},
      {"BYTE", ColumnKind::Word, 0, "Word"},
      {"BIGINT", ColumnKind::LargeInt, 0, "LargeInt"},
      {"UNSIGNED BIG INT", ColumnKind::LargeInt, 0, "LargeInt"},
      {"COUNTER", ColumnKind::AutoInc, 0, "AutoInc"},
      {"AUTOINCREMENT", ColumnKind::AutoInc, 0, "AutoInc"},
      {"NUMERIC(9,0)", ColumnKind::Integer, 0, "Integer"},
      {"DECIMAL(5)", ColumnKind::Integer, 0, "Integer"},
      {"NUMERIC(10,0)", ColumnKind::BCD, 0, "BCD"},
      {"DECIMAL(9,2)", ColumnKind::BCD, 0, "BCD"},
      {"NUMERIC", ColumnKind::BCD, 0, "BCD"},
      {"CURRENCY", ColumnKind::BCD, 0, "BCD"},
      {"MONEY", ColumnKind::BCD, 0, "BCD"},
      {"DECIMAL TEXT(19,4)", ColumnKind::BCD, 0, "BCD"},
      {"REAL", ColumnKind::Float, 0, "Float"},
      {"FLOAT", ColumnKind::Float, 0, "Float"},
      {"DOUBLE", ColumnKind::Float, 0, "Float"},
      {"DOUBLE PRECISION", ColumnKind::Float, 0, "Float"},
      {"SINGLE", ColumnKind::Float, 0, "Float"},
      {"BIT", ColumnKind::Boolean, 0, "Boolean"},
      {"BOOLEAN", ColumnKind::Boolean, 0, "Boolean"},
      {"YESNO", ColumnKind::Boolean, 0, "Boolean"},
      {"DATETIME", ColumnKind::DateTime, 0, "DateTime"},
      {"DATE", ColumnKind::Date, 0, "Date"},
      {"TIME", ColumnKind::Time, 0, "Time"},
      {"BLOB", ColumnKind::Blob, 0, "Blob"},
      {"LONGBINARY", ColumnKind::Blob, 0, "Blob"},
      {"BINARY(16)", ColumnKind::Bytes, 16, "Bytes"},
      {"VARBINARY(255)", ColumnKind::VarBytes, 255, "VarBytes"},
      {"GUID", ColumnKind::Guid, 0, "Guid"},
      {"", ColumnKind::Variant, 0, "Variant"},
      {"  ", ColumnKind::Variant, 0, "Variant"},
      // Names we do not list go by SQLite's affinity rules.
      {"MEDIUMINT", ColumnKind::Integer, 0, "Integer"},
      {"POINT", ColumnKind::Integer, 0, "Integer"},
      {"NATIVE CHARACTER(70)", ColumnKind::WideString, 70, "WideString"},
      {"SHORTTEXT(9)", ColumnKind::WideString, 9, "WideString"},
      {"MYBLOBTYPE", ColumnKind::Blob, 0, "Blob"},
      {"FLOATING", ColumnKind::Float, 0, "Float"},
      {"STRING", ColumnKind::BCD, 0, "BCD"},
      {"VARCHAR(abc)", ColumnKind::WideString, 0, "WideString"},
  };
  for (const KindCase& c : cases) {
    // The checks below do not stop the loop, so this trace is what tells which row failed.
    SCOPED_TRACE(std::string("declared type '") + c.declared + "'");
    const engine::DeclaredKind result = engine::KindFromDeclaredType(c.declared);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.size, c.size);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(engine::TypeName(result.kind), c.typeName);
  }
}

TEST(ColumnKinds, TypeNamesOfTheKindsNoDeclaredTypeGives) {
  EXPECT_STREQ(engine::TypeName(ColumnKind::String), "String");
  EXPECT_STREQ(engine::TypeName(ColumnKind::FixedChar), "FixedChar");
}

TEST(ColumnKinds, Integer32KindsAreThoseAnIntegerFieldTakes) {
  for (ColumnKind kind :
       {ColumnKind::SmallInt, ColumnKind::Word, ColumnKind::Integer, ColumnKind::AutoInc})
    EXPECT_TRUE(engine::IsInteger32Kind(kind)) << engine::TypeName(kind);
  // LargeInt belongs here although it is an integer, because its values can exceed 32 bits.
  for (ColumnKind kind : {ColumnKind::WideString, ColumnKind::LargeInt, ColumnKind::BCD,
                          ColumnKind::Float, ColumnKind::Boolean, ColumnKind::Variant})
    EXPECT_FALSE(engine::IsInteger32Kind(kind)) << engine::TypeName(kind);
}

TEST(CleanDescription, DropsTrailingStopsBlanksAndControlCharacters) {
  EXPECT_EQ(engine::CleanDescription("disk I/O error.\r\n"), "disk I/O error");
  // Trimming runs back from the end over tab, stop and blank until it meets the 'd', so the stop
  // inside "v1.2" stays.
  EXPECT_EQ(engine::CleanDescription("v1.2 failed . .\t"), "v1.2 failed");
  EXPECT_EQ(engine::CleanDescription("..."), "");
  EXPECT_EQ(engine::CleanDescription("kept. as is"), "kept. as is");
}

}  // namespace
