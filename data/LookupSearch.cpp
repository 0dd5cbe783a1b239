#include "data/LookupSearch.h"

#include "data/TField.h"
#include "platform/Text.h"

namespace data {

std::string CriterionName(std::string_view fieldName) {
  if (fieldName.find(' ') == std::string_view::npos) return std::string(fieldName);
  return "[" + std::string(fieldName) + "]";
}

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
      delimiter = valueText.find('\'') == std::string::npos ? "'" : "#";
    }
  }
  const std::string name = CriterionName(fieldName);
  return platform::Format("(%s%s%s%s%s)", name.c_str(), "=", delimiter, valueText.c_str(),
                          delimiter);
}

std::string LookupCriterion(const TField& keyField, const engine::Value& key) {
  const std::string_view type = keyField.TypeName();
  const KeyDelimiting delimiting =
      type == "WideString" || type == "String" ? KeyDelimiting::Text : KeyDelimiting::None;
  return LookupCriterion(keyField.FieldName(), key, delimiting);
}

}  // namespace data
