#include "engine/MemoryClone_p.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "engine/Criterion.h"
#include "engine/TextFold.h"
#include "engine/ValueCompare_p.h"

namespace engine::detail {
namespace {

struct SortKey {
  std::size_t column;
  bool descending;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Ranks of CompareForSort's groups: nulls, numbers, texts, bytes.
int Rank(const Value& value) {
  if (IsNull(value)) return 0;
  if (NumberOf(value)) return 1;
  if (std::holds_alternative<std::string>(value)) return 2;
  return 3;
}

// A value as it takes part in sorting: texts already folded, so that comparing two of them
// is a plain byte comparison that orders as CompareForSort does.
Value SortForm(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return FoldText(*text);
  return value;
}

int CompareSortForms(const Value& a, const Value& b) {
  if (const auto* x = std::get_if<std::string>(&a)) {
    if (const auto* y = std::get_if<std::string>(&b)) {
      const int order = x->compare(*y);
      return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
  }
  return CompareForSort(a, b);
}

class MemoryClone : public Clone {
 public:
  MemoryClone(std::string table, std::vector<ColumnInfo> columns, std::vector<Row> rows)
      : table_(std::move(table)), columns_(std::move(columns)), rows_(std::move(rows)) {
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  void SetSort(std::string_view columns) override {
    if (columns == sort_) return;
    std::vector<SortKey> keys = ParseSort(columns);
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!keys.empty()) {
      std::vector<std::vector<Value>> forms(keys.size());
      for (std::size_t k = 0; k < keys.size(); ++k) {
        forms[k].reserve(rows_.size());
        for (const Row& row : rows_) forms[k].push_back(SortForm(row.values[keys[k].column]));
      }
      // Stable from bookmark order: rows with equal keys stay in bookmark order.
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
          const int c = CompareSortForms(forms[k][a], forms[k][b]);
          if (c != 0) return keys[k].descending ? c > 0 : c < 0;
        }
        return false;
      });
    }
    order_ = std::move(order);
    keys_ = std::move(keys);
    sort_ = std::string(columns);
  }

  const std::string& Sort() const override { return sort_; }

  void SetFilter(std::string_view filter) override {
    if (!Trim(filter).empty())
      throw Error("Only an empty filter is supported, not '" + std::string(filter) + "'");
  }

  std::size_t RowCount() const override { return rows_.size(); }

  const Row& RowAt(std::size_t position) const override {
    assert(position < order_.size() && "RowAt: position out of range");
    return rows_.at(order_.at(position));
  }

  std::optional<std::size_t> Find(std::string_view text) const override {
    const Criterion criterion = Criterion::Parse(text);
    const auto column = ColumnIndex(criterion.column);
    if (!column)
      throw Error("Invalid criterion: there is no column '" + criterion.column + "' in '" +
                  std::string(text) + "'");
    if (IsNull(criterion.literal)) return std::nullopt;
    if (criterion.op == CompareOp::Equal && !keys_.empty() && keys_[0].column == *column &&
        !keys_[0].descending)
      return FindEqualInSortColumn(*column, criterion.literal);
    return Scan(*column, criterion, 0, rows_.size());
  }

 private:
  std::optional<std::size_t> ColumnIndex(std::string_view name) const {
    const std::string folded = FoldText(name);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (FoldText(columns_[i].name) == folded) return i;
    }
    return std::nullopt;
  }

  // "a", "[a b]", "a DESC, b ASC" -> keys; "" -> none.
  std::vector<SortKey> ParseSort(std::string_view text) const {
    std::vector<SortKey> keys;
    if (Trim(text).empty()) return keys;
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = pos;
      bool bracket = false;
      while (end < text.size() && (bracket || text[end] != ',')) {
        if (text[end] == '[') bracket = true;
        if (text[end] == ']') bracket = false;
        ++end;
      }
      std::string_view item = Trim(text.substr(pos, end - pos));
      SortKey key{0, false};
      std::string_view name = item;
      const std::size_t blank = item.rfind(' ');
      if (blank != std::string_view::npos && (item.empty() || item.back() != ']')) {
        const std::string word = FoldText(item.substr(blank + 1));
        if (word == "asc" || word == "desc") {
          key.descending = word == "desc";
          name = Trim(item.substr(0, blank));
        }
      }
      if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
      const auto column = name.empty() ? std::nullopt : ColumnIndex(name);
      if (!column)
        throw Error("Cannot sort by '" + std::string(name) + "': the table '" + table_ +
                    "' has no such column");
      key.column = *column;
      keys.push_back(key);
      pos = end + 1;
    }
    return keys;
  }

  std::optional<std::size_t> Scan(std::size_t column, const Criterion& criterion, std::size_t begin,
                                  std::size_t end) const {
    for (std::size_t position = begin; position < end; ++position) {
      if (Matches(RowAt(position).values[column], criterion.op, criterion.literal)) return position;
    }
    return std::nullopt;
  }

  // The first position in [begin, end) whose value is not less than the key, by `less`.
  template <typename Less>
  std::size_t LowerBound(std::size_t begin, std::size_t end, Less less) const {
    while (begin < end) {
      const std::size_t middle = begin + (end - begin) / 2;
      if (less(RowAt(middle).values[keys_[0].column]))
        begin = middle + 1;
      else
        end = middle;
    }
    return begin;
  }

  // '=' on the first sort column, ascending. The rows run nulls, numbers, texts, bytes; the
  // numbers equal to the key are together, as are the texts equal to it without regard to
  // case, so each group is searched by halving.
  std::optional<std::size_t> FindEqualInSortColumn(std::size_t column, const Value& literal) const {
    const std::size_t numbers =
        LowerBound(0, rows_.size(), [](const Value& v) { return Rank(v) < 1; });
    const std::size_t texts =
        LowerBound(numbers, rows_.size(), [](const Value& v) { return Rank(v) < 2; });
    const std::size_t bytes =
        LowerBound(texts, rows_.size(), [](const Value& v) { return Rank(v) < 3; });
    const auto* literalText = std::get_if<std::string>(&literal);
    const auto number = literalText ? NumberInText(*literalText) : NumberOf(literal);
    if (number) {
      const std::size_t found = LowerBound(numbers, texts, [&](const Value& v) {
        return CompareNumbers(*NumberOf(v), *number) < 0;
      });
      if (found < texts && CompareNumbers(*NumberOf(RowAt(found).values[column]), *number) == 0)
        return found;
    }
    if (!literalText)
      return Scan(column, Criterion{columns_[column].name, CompareOp::Equal, literal}, texts,
                  bytes);
    const std::string key = FoldText(*literalText);
    const std::size_t found = LowerBound(texts, bytes, [&](const Value& v) {
      return CompareFolded(std::get<std::string>(v), key) < 0;
    });
    if (found < bytes &&
        CompareFolded(std::get<std::string>(RowAt(found).values[column]), key) == 0)
      return found;
    return std::nullopt;
  }

  std::string table_;
  std::vector<ColumnInfo> columns_;
  std::vector<Row> rows_;           // bookmark order
  std::vector<std::size_t> order_;  // rows_ indexes in the current ordering
  std::vector<SortKey> keys_;
  std::string sort_;
};

}  // namespace

std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       std::vector<Row> rows) {
  return std::make_unique<MemoryClone>(std::move(table), std::move(columns), std::move(rows));
}

}  // namespace engine::detail
