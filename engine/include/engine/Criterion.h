// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Search criteria of the form "(column op literal)", parsed and evaluated by the engine itself;
// a criterion never becomes SQL text.
//
// Grammar (blanks allowed between tokens, outer parentheses optional):
//   criterion := '(' criterion ')' | column op literal
//   column    := name | '[' name with blanks ']'
//   op        := '=' | '<' | '>' | '<=' | '>=' | '<>' | LIKE (any letter case)
//   literal   := 'text' ('' inside stands for one ')  | #text#  | number | Null
// A #...# literal is taken as text (a key holding an apostrophe is delimited by '#'), not
// read as a date; it runs to the last '#', so a key that itself holds '#' is read whole. LIKE
// takes '%' and '*' for any run of characters and '_' and '?' for one.
#pragma once

#include <string>
#include <string_view>

#include "engine/Value.h"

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
// one, else as text; bytes only against bytes. A null on either side never matches, whatever
// the operator: a stored null satisfies no criterion, and "(product_no=Null)" finds nothing
// (a lookup by a null key finds no product).
bool Matches(const Value& stored, CompareOp op, const Value& literal);

// Orders two stored values for a sorted clone: nulls first, then numbers, then text without
// regard to letter case (folded as platform/Text.h says, then by code point), then
// bytes. Returns <0, 0, >0.
int CompareForSort(const Value& a, const Value& b);

}  // namespace engine
