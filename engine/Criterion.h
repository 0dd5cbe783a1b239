// Search criteria of the form "(column op literal)", parsed and evaluated by the engine itself;
// a criterion never becomes SQL text.
//
// Grammar (blanks allowed between tokens, outer parentheses optional):
//   criterion := '(' criterion ')' | column op literal
//   column    := name | '[' name with blanks ']'
//   op        := '=' | '<' | '>' | '<=' | '>=' | '<>' | LIKE (any letter case)
//   literal   := 'text' ('' inside stands for one ')  | #text#  | number | Null
// A #...# literal is taken as text (a key holding an apostrophe is delimited by '#'), not
// read as a date. LIKE takes '%' and '*' for any run of characters and '_' and '?' for one.
#pragma once

#include <string>
#include <string_view>

#include "Value.h"

namespace engine {

enum class CompareOp { Equal, Less, Greater, LessEqual, GreaterEqual, NotEqual, Like };

struct Criterion {
  std::string column;
  CompareOp op = CompareOp::Equal;
  Value literal;  // null for Null; std::string for '...' and #...#; int64 or double for numbers

  // Parses; throws engine::Error ("Invalid criterion: ...") for anything else.
  static Criterion Parse(std::string_view text);
};

// Compares a stored value with a literal the way Find does: text without regard to letter
// case; numbers numerically; a number against text by the text's numeric value when it has
// one, else as text. Null equals only Null (for '=') and is never less or greater.
bool Matches(const Value& stored, CompareOp op, const Value& literal);

// Orders two stored values for a sorted clone: nulls first, then numbers, then text without
// regard to letter case, then bytes. Returns <0, 0, >0.
int CompareForSort(const Value& a, const Value& b);

}  // namespace engine
