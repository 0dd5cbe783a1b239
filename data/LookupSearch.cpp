// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LookupSearch_p.h"

#include <variant>

#include "data/TField.h"
#include "platform/Text.h"

namespace data {

// Turns key field names and a key value into the ordering and criterion texts. Both name a field
// through CriterionName, so a name with a blank is bracketed alike in each. DelimitingOf picks the
// delimiter from the field, and KeyTextLongerThan asks it too, so its length test applies only to
// keys delimited as text.
std::string CriterionName(std::string_view fieldName) {
  if (fieldName.find(' ') == std::string_view::npos) return std::string(fieldName);
  return "[" + std::string(fieldName) + "]";
}

// "Id; Name;;" gives "Id" and "Name"; a list without ';' is taken whole, since substr accepts npos
// as the length.
std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> out;
  while (!names.empty()) {
    const std::size_t end = names.find(';');
    std::string_view name = names.substr(0, end);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) out.emplace_back(name);
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  return out;
}

// "Id;Order No" becomes "Id,[Order No]".
std::string LookupSortText(std::string_view keyFields) {
  std::string sort;
  for (const std::string& name : SplitFieldNames(keyFields)) {
    if (!sort.empty()) sort += ',';
    sort += CriterionName(name);
  }
  return sort;
}

std::string LookupCriterion(std::string_view fieldName, const engine::Value& key,
                            KeyDelimiting delimiting) {
  std::string valueText = "Null";
  const char* delimiter = "";
  if (!engine::IsNull(key)) {
    valueText = TField::TextOf(key);
    if (delimiting == KeyDelimiting::DateTime) {
      delimiter = "#";
    } else if (delimiting == KeyDelimiting::Text) {
      // The key 5 o'clock for the field Name gives (Name=#5 o'clock#).
      delimiter = valueText.find('\'') == std::string::npos ? "'" : "#";
    }
  }
  const std::string name = CriterionName(fieldName);
  return platform::Format("(%s%s%s%s%s)", name.c_str(), "=", delimiter, valueText.c_str(),
                          delimiter);
}

namespace {

KeyDelimiting DelimitingOf(const TField& keyField) {
  return keyField.IsText() ? KeyDelimiting::Text : KeyDelimiting::None;
}

}  // namespace

std::string LookupCriterion(const TField& keyField, const engine::Value& key) {
  return LookupCriterion(keyField.FieldName(), key, DelimitingOf(keyField));
}

bool KeyTextLongerThan(const TField& keyField, const engine::Value& key, std::size_t bytes) {
  if (DelimitingOf(keyField) != KeyDelimiting::Text) return false;
  std::string_view text;
  if (const auto* string = std::get_if<std::string>(&key)) {
    text = *string;
  } else if (const auto* stored = std::get_if<engine::Bytes>(&key)) {
    text = {reinterpret_cast<const char*>(stored->data()), stored->size()};
  } else {
    return false;
  }
  if (text.size() <= bytes) return false;
  // A NUL among the first bytes + 1 characters ends the text within the limit: for a limit of 3,
  // "abc", NUL, "d" is not longer, while "abcd" is.
  return text.substr(0, bytes + 1).find('\0') == std::string_view::npos;
}

}  // namespace data
