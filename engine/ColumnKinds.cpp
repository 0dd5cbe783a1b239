// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ColumnKinds_p.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace engine {
namespace {

// Turns the text of a declared column type into a column kind and a length. KindFromDeclaredType
// has Split cut the text into a normalised name and up to two numbers, decides the NUMERIC family
// from those numbers, and looks other names up in kNamedKinds, with KindByAffinity answering for a
// name the table lacks. Nothing is kept between calls, and no text is refused: even an empty one
// gets a kind.
struct NamedKind {
  std::string_view name;
  ColumnKind kind;
};

// Type names we recognise, upper case with single blanks. NUMERIC and DECIMAL are decided by
// their precision and scale below; names not listed here go by SQLite's affinity rules.
constexpr std::array kNamedKinds{
    NamedKind{"TEXT", ColumnKind::WideString},
    NamedKind{"VARCHAR", ColumnKind::WideString},
    NamedKind{"NVARCHAR", ColumnKind::WideString},
    NamedKind{"CHAR", ColumnKind::WideString},
    NamedKind{"NCHAR", ColumnKind::WideString},
    NamedKind{"CHARACTER", ColumnKind::WideString},
    NamedKind{"CHARACTER VARYING", ColumnKind::WideString},
    NamedKind{"VARYING CHARACTER", ColumnKind::WideString},
    NamedKind{"NATIONAL CHARACTER", ColumnKind::WideString},
    NamedKind{"NATIONAL VARYING CHARACTER", ColumnKind::WideString},
    NamedKind{"NATIVE CHARACTER", ColumnKind::WideString},
    NamedKind{"MEMO", ColumnKind::Memo},
    NamedKind{"LONGTEXT", ColumnKind::Memo},
    NamedKind{"LONGCHAR", ColumnKind::Memo},
    NamedKind{"NOTE", ColumnKind::Memo},
    NamedKind{"NTEXT", ColumnKind::Memo},
    NamedKind{"CLOB", ColumnKind::Memo},
    NamedKind{"INTEGER", ColumnKind::Integer},
    NamedKind{"INT", ColumnKind::Integer},
    NamedKind{"LONG", ColumnKind::Integer},
    NamedKind{"INTEGER4", ColumnKind::Integer},
    NamedKind{"SMALLINT", ColumnKind::SmallInt},
    NamedKind{"SHORT", ColumnKind::SmallInt},
    NamedKind{"INTEGER2", ColumnKind::SmallInt},
    NamedKind{"TINYINT", ColumnKind::Word},
    NamedKind{"BYTE", ColumnKind::Word},
    NamedKind{"INTEGER1", ColumnKind::Word},
    NamedKind{"BIGINT", ColumnKind::LargeInt},
    NamedKind{"UNSIGNED BIG INT", ColumnKind::LargeInt},
    NamedKind{"INT8", ColumnKind::LargeInt},
    NamedKind{"COUNTER", ColumnKind::AutoInc},
    NamedKind{"AUTOINCREMENT", ColumnKind::AutoInc},
    NamedKind{"CURRENCY", ColumnKind::BCD},
    // Exact decimals kept as text: the name holds TEXT, so SQLite gives the column text
    // affinity and never rounds the digits to a real (written by salesdb import).
    NamedKind{"DECIMAL TEXT", ColumnKind::BCD},
    NamedKind{"MONEY", ColumnKind::BCD},
    NamedKind{"REAL", ColumnKind::Float},
    NamedKind{"FLOAT", ColumnKind::Float},
    NamedKind{"DOUBLE", ColumnKind::Float},
    NamedKind{"DOUBLE PRECISION", ColumnKind::Float},
    NamedKind{"SINGLE", ColumnKind::Float},
    NamedKind{"FLOAT4", ColumnKind::Float},
    NamedKind{"FLOAT8", ColumnKind::Float},
    NamedKind{"IEEESINGLE", ColumnKind::Float},
    NamedKind{"IEEEDOUBLE", ColumnKind::Float},
    NamedKind{"BIT", ColumnKind::Boolean},
    NamedKind{"BOOLEAN", ColumnKind::Boolean},
    NamedKind{"BOOL", ColumnKind::Boolean},
    NamedKind{"YESNO", ColumnKind::Boolean},
    NamedKind{"LOGICAL", ColumnKind::Boolean},
    NamedKind{"DATETIME", ColumnKind::DateTime},
    NamedKind{"TIMESTAMP", ColumnKind::DateTime},
    NamedKind{"DATE", ColumnKind::Date},
    NamedKind{"TIME", ColumnKind::Time},
    NamedKind{"BLOB", ColumnKind::Blob},
    NamedKind{"LONGBINARY", ColumnKind::Blob},
    NamedKind{"IMAGE", ColumnKind::Blob},
    NamedKind{"GENERAL", ColumnKind::Blob},
    NamedKind{"OLEOBJECT", ColumnKind::Blob},
    NamedKind{"BINARY", ColumnKind::Bytes},
    NamedKind{"VARBINARY", ColumnKind::VarBytes},
    NamedKind{"GUID", ColumnKind::Guid},
    NamedKind{"UNIQUEIDENTIFIER", ColumnKind::Guid},
};

// The declared type split into its name (upper case, blanks collapsed to one) and up to two
// numbers in parentheses; a number that cannot be read counts as absent.
struct SplitType {
  std::string name;
  int numbers[2] = {0, 0};
  // Tells a written zero from an absent number: "DECIMAL(5,0)" gives 2 and "DECIMAL(5)" gives 1,
  // though numbers[1] is 0 in both.
  int count = 0;
};

// The name ends at the first '(', so text behind the parentheses never reaches it. For example, "
// varchar ( 15 ) " gives the name VARCHAR, numbers[0] 15 and count 1.
SplitType Split(std::string_view declared) {
  SplitType split;
  std::size_t i = 0;
  for (; i < declared.size() && declared[i] != '('; ++i) {
    // The cast matters because std::isspace and std::toupper are undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    const auto c = static_cast<unsigned char>(declared[i]);
    if (std::isspace(c)) {
      // A blank is kept only behind a non-blank, which drops leading blanks and shortens runs to
      // one, so that names can be compared exactly with the table.
      if (!split.name.empty() && split.name.back() != ' ') split.name.push_back(' ');
      continue;
    }
    split.name.push_back(static_cast<char>(std::toupper(c)));
  }
  if (!split.name.empty() && split.name.back() == ' ') split.name.pop_back();
  // Without a '(' there are no numbers to read, and substr(i + 1) would throw for a start beyond
  // the end.
  if (i == declared.size()) return split;
  const std::string_view args = declared.substr(i + 1);
  std::size_t pos = 0;
  while (split.count < 2 && pos < args.size()) {
    while (pos < args.size() && std::isspace(static_cast<unsigned char>(args[pos]))) ++pos;
    int value = 0;
    // from_chars skips no blanks itself, hence the loop before it. A number too large for int
    // fails like a word does and ends the reading with count unchanged; a negative one is stored,
    // so users of numbers test for > 0.
    const auto [end, ec] = std::from_chars(args.data() + pos, args.data() + args.size(), value);
    if (ec != std::errc{}) break;
    split.numbers[split.count++] = value;
    pos = static_cast<std::size_t>(end - args.data());
    while (pos < args.size() && std::isspace(static_cast<unsigned char>(args[pos]))) ++pos;
    if (pos >= args.size() || args[pos] != ',') break;
    ++pos;
  }
  return split;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// SQLite's rules for a column's affinity, in their order (https://sqlite.org/datatype3.html).
ColumnKind KindByAffinity(std::string_view upperName) {
  // The first match wins, so the order of these tests decides names that hold several parts:
  // "FLOATING POINT" is Integer because POINT contains INT. The parts are upper case, and so must
  // the name be.
  if (Contains(upperName, "INT")) return ColumnKind::Integer;
  if (Contains(upperName, "CHAR") || Contains(upperName, "CLOB") || Contains(upperName, "TEXT"))
    return ColumnKind::WideString;
  if (Contains(upperName, "BLOB")) return ColumnKind::Blob;
  if (Contains(upperName, "REAL") || Contains(upperName, "FLOA") || Contains(upperName, "DOUB"))
    return ColumnKind::Float;
  // What is left has numeric affinity in SQLite; a column declared "STRING" ends here too.
  return ColumnKind::BCD;
}

// Tells for which kinds the first number is a length. For the others it is dropped, so "INT(11)"
// gets size 0.
bool HasLength(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::WideString:
    case ColumnKind::String:
    case ColumnKind::FixedChar:
    case ColumnKind::Memo:
    case ColumnKind::Bytes:
    case ColumnKind::VarBytes:
    case ColumnKind::Blob:
      return true;
    default:
      return false;
  }
}

}  // namespace

DeclaredKind KindFromDeclaredType(std::string_view declaredType) {
  const SplitType split = Split(declaredType);
  // Reached for an empty or blank type and also for one that starts with its parenthesis, such as
  // "(10)".
  if (split.name.empty()) return {ColumnKind::Variant, 0};
  if (split.name == "NUMERIC" || split.name == "DECIMAL" || split.name == "DEC") {
    // A missing scale counts as zero, but a missing precision does not make a whole number: plain
    // "NUMERIC" stays BCD.
    const bool wholeNumber = split.count >= 1 && (split.count == 1 || split.numbers[1] == 0);
    // Nine digits reach at most 999999999, which fits a signed 32-bit integer, while ten digits
    // may not. So "NUMERIC(5,0)" is Integer, and "NUMERIC(10,0)" and "NUMERIC(5,2)" are BCD.
    const bool fitsInteger = wholeNumber && split.numbers[0] > 0 && split.numbers[0] < 10;
    return {fitsInteger ? ColumnKind::Integer : ColumnKind::BCD, 0};
  }
  // The affinity answer is only the fallback; an exact name in the table replaces it, as for
  // "BIGINT", which goes from Integer to LargeInt.
  ColumnKind kind = KindByAffinity(split.name);
  for (const NamedKind& named : kNamedKinds) {
    if (named.name == split.name) {
      kind = named.kind;
      break;
    }
  }
  // A length of zero or less is treated as none given: "VARCHAR(15)" has size 15, "VARCHAR(-1)"
  // size 0.
  const int size =
      (HasLength(kind) && split.count >= 1 && split.numbers[0] > 0) ? split.numbers[0] : 0;
  return {kind, size};
}

}  // namespace engine
