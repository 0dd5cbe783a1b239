// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// How a lookup field searches its lookup dataset: the ordering of the search cursor and the
// criterion text for one key. The criterion is parsed and evaluated by the engine, never
// turned into SQL, so a key may hold any text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/Value.h"

namespace data {

class TField;

// How a key value is delimited in a criterion: text between apostrophes (between '#' when the
// text itself holds an apostrophe), dates and times between '#', numbers not at all.
enum class KeyDelimiting { Text, DateTime, None };

// A field name as a criterion or ordering names it: in square brackets when it holds a blank.
std::string CriterionName(std::string_view fieldName);
// The ordering for the search cursor: the key field names (separated by ';') joined by ','.
std::string LookupSortText(std::string_view keyFields);
// "(<name>=<delimiter><value text><delimiter>)"; a null key gives "(<name>=Null)".
std::string LookupCriterion(std::string_view fieldName, const Variant& key,
                            KeyDelimiting delimiting);
// As above, delimited by the kind of `keyField` (string fields as text, others as numbers).
std::string LookupCriterion(const TField& keyField, const Variant& key);
// Whether the text that criterion compares for `key` (its text up to the first NUL, when
// `keyField` delimits it as text) is longer than `bytes`. Reads at most bytes + 1 of the key,
// so a lookup by a huge stored value that cannot match costs nothing.
bool KeyTextLongerThan(const TField& keyField, const Variant& key, std::size_t bytes);

// The names in a ';'-separated field list, blanks around each removed, empty names skipped.
std::vector<std::string> SplitFieldNames(std::string_view names);

}  // namespace data
