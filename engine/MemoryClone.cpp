// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MemoryClone_p.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>

#include "Refusals_p.h"
#include "TableCursor_p.h"
#include "ValueCompare_p.h"
#include "engine/Criterion.h"
#include "platform/Text.h"

namespace engine::detail {
namespace {

struct SortKey {
  std::size_t column;
  bool descending;
};

// A value as it takes part in sorting: texts already folded, so that comparing two of them
// is a plain byte comparison that orders as CompareForSort does.
Value SortForm(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return platform::FoldCase(*text);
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

using Cell = RowStore::Cell;
using CellType = RowStore::CellType;

// A clone's ordering of its rows, shared with the cursors opened over it so that they search
// it as the clone's own Find does. It is remade in place: no second ordering is held.
struct Ordering {
  std::vector<std::uint32_t> order;  // row indexes in the current ordering
  std::vector<SortKey> keys;         // empty: bookmark order

  // Whether the ordering runs ascending by `column` first.
  bool AscendingBy(std::size_t column) const {
    return !keys.empty() && keys[0].column == column && !keys[0].descending;
  }
};

// Ranks of CompareForSort's groups: nulls, numbers, texts, bytes.
int RankOf(const Cell& cell) {
  switch (cell.type) {
    case CellType::Null:
      return 0;
    case CellType::Integer:
    case CellType::Real:
      return 1;
    case CellType::Text:
      return 2;
    case CellType::Bytes:
      return 3;
  }
  return 3;
}

// Searches by halving over rows ordered ascending by one column first. The rows run nulls,
// numbers, texts, bytes; the numbers equal to a key are together, in row order, as are the
// texts equal to it without regard to case.
class SortedSearch {
 public:
  SortedSearch(const RowStore& rows, const Ordering& ordering, std::size_t column)
      : rows_(rows), ordering_(ordering), column_(column) {
    const std::size_t count = ordering.order.size();
    numbers_ = LowerBound(0, count, [](const Cell& c) { return RankOf(c) < 1; });
    texts_ = LowerBound(numbers_, count, [](const Cell& c) { return RankOf(c) < 2; });
    bytes_ = LowerBound(texts_, count, [](const Cell& c) { return RankOf(c) < 3; });
    end_ = count;
  }

  const Cell& CellAt(std::size_t position) const {
    return rows_.CellOf(ordering_.order[position], column_);
  }
  std::size_t Numbers() const { return numbers_; }
  std::size_t Texts() const { return texts_; }
  std::size_t BytesBegin() const { return bytes_; }
  std::size_t End() const { return end_; }

  // The first position among the numbers equal to `number`.
  std::optional<std::size_t> EqualNumber(long double number) const {
    const std::size_t found = LowerBound(numbers_, texts_, [&](const Cell& c) {
      return CompareNumbers(*NumberOf(rows_.Load(c)), number) < 0;
    });
    if (found < texts_ && CompareNumbers(*NumberOf(rows_.Load(CellAt(found))), number) == 0)
      return found;
    return std::nullopt;
  }
  // The first position among the texts that fold as `folded` does.
  std::optional<std::size_t> EqualText(const std::string& folded) const {
    const std::size_t found = LowerBound(texts_, bytes_, [&](const Cell& c) {
      return platform::CompareText(rows_.ArenaView(c), folded) < 0;
    });
    if (found < bytes_ && platform::CompareText(rows_.ArenaView(CellAt(found)), folded) == 0)
      return found;
    return std::nullopt;
  }

 private:
  // The first position in [begin, end) whose value is not less than the key, by `less`.
  template <typename Less>
  std::size_t LowerBound(std::size_t begin, std::size_t end, Less less) const {
    while (begin < end) {
      const std::size_t middle = begin + (end - begin) / 2;
      if (less(CellAt(middle)))
        begin = middle + 1;
      else
        end = middle;
    }
    return begin;
  }

  const RowStore& rows_;
  const Ordering& ordering_;
  std::size_t column_;
  std::size_t numbers_ = 0;
  std::size_t texts_ = 0;
  std::size_t bytes_ = 0;
  std::size_t end_ = 0;
};

// A cursor over rows held in memory (Clone::OpenCursor).
class CopyCursor : public Recordset {
 public:
  CopyCursor(std::string table, std::vector<ColumnInfo> columns, std::vector<int> sources,
             std::shared_ptr<const RowStore> rows, std::shared_ptr<const Ordering> ordering)
      : table_(std::move(table)),
        columns_(std::move(columns)),
        sources_(std::move(sources)),
        rows_(std::move(rows)),
        ordering_(std::move(ordering)) {
    assert(sources_.size() == columns_.size() && "CopyCursor: one source per column");
    for (ColumnInfo& column : columns_) column.updatable = false;
  }

  const std::string& TableName() const override { return table_; }
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool IsUpdatable() const override { return false; }

  std::vector<Row> First(std::size_t count) override {
    return Rows(0, std::min(count, rows_->RowCount()));
  }
  std::vector<Row> Last(std::size_t count) override {
    const std::size_t end = rows_->RowCount();
    return Rows(end - std::min(count, end), end);
  }
  std::vector<Row> After(Bookmark bookmark, std::size_t count) override {
    const std::size_t begin = rows_->UpperBound(bookmark);
    return Rows(begin, std::min(begin + count, rows_->RowCount()));
  }
  std::vector<Row> Before(Bookmark bookmark, std::size_t count) override {
    const std::size_t end = rows_->LowerBound(bookmark);
    return Rows(end - std::min(count, end), end);
  }
  std::optional<Row> Fetch(Bookmark bookmark) override {
    const std::size_t row = rows_->LowerBound(bookmark);
    if (row < rows_->RowCount() && rows_->BookmarkAt(row) == bookmark) return RowOf(row);
    return std::nullopt;
  }
  std::optional<Row> LocatePrefix(std::size_t column, std::string_view prefix) override {
    return Scan(column, [prefix](const Value& value) { return StartsWithPrefix(value, prefix); });
  }
  std::optional<Row> Locate(std::size_t column, const Value& value) override {
    assert(column < columns_.size() && "CopyCursor: column index out of range");
    const int source = sources_[column];
    if (source >= 0 && !IsNull(value) && ordering_ &&
        ordering_->AscendingBy(static_cast<std::size_t>(source))) {
      const std::optional<std::size_t> row =
          LocateInOrdering(static_cast<std::size_t>(source), value);
      if (!row) return std::nullopt;
      return RowOf(*row);
    }
    return Scan(column,
                [&value](const Value& stored) { return Matches(stored, CompareOp::Equal, value); });
  }

  Row Insert(const std::vector<Assignment>&) override { Refuse(kNothingSaved); }
  Row Update(const Row&, const std::vector<Assignment>&) override { Refuse(kNothingSaved); }
  void Delete(const Row&) override { Refuse(kNothingDeleted); }

  std::unique_ptr<Clone> OpenClone() override {
    return MakeMemoryClone(table_, columns_, Rows(0, rows_->RowCount()));
  }

 private:
  [[noreturn]] void Refuse(const char* unsaved) const {
    throw Error("The rows of '" + table_ + "' are a copy read once, which cannot be changed" +
                unsaved);
  }

  Row RowOf(std::size_t row) const {
    Row held = rows_->RowAt(row);
    Row out;
    out.bookmark = held.bookmark;
    out.values.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (sources_[i] < 0) continue;
      const auto source = static_cast<std::size_t>(sources_[i]);
      out.values[i] = std::move(held.values[source]);
      for (StoredValue& stored : held.stored)
        if (stored.column == source) out.stored.push_back({i, std::move(stored.value)});
    }
    return out;
  }
  std::vector<Row> Rows(std::size_t begin, std::size_t end) const {
    std::vector<Row> rows;
    rows.reserve(end - begin);
    for (std::size_t row = begin; row < end; ++row) rows.push_back(RowOf(row));
    return rows;
  }
  // Locate through the clone's ordering by `source`: the first row, in bookmark order, among
  // the numbers equal to the value, the texts equal to it, and those the rest of the ordering
  // holds that only a comparison of each can tell (a text equal to a number, bytes).
  std::optional<std::size_t> LocateInOrdering(std::size_t source, const Value& value) const {
    const SortedSearch search(*rows_, *ordering_, source);
    std::optional<std::size_t> first;
    const auto take = [&](std::optional<std::size_t> position) {
      if (!position) return;
      const std::size_t row = ordering_->order[*position];
      if (!first || row < *first) first = row;
    };
    const auto scan = [&](std::size_t begin, std::size_t end) {
      for (std::size_t position = begin; position < end; ++position) {
        if (Matches(rows_->Load(search.CellAt(position)), CompareOp::Equal, value)) take(position);
      }
    };
    const auto* text = std::get_if<std::string>(&value);
    const auto number = text ? NumberInText(*text) : NumberOf(value);
    if (number)
      take(search.EqualNumber(*number));
    else if (text)
      scan(search.Numbers(), search.Texts());  // a number whose text folds as the value's
    if (text)
      take(search.EqualText(platform::FoldCase(*text)));
    else if (number)
      scan(search.Texts(), search.BytesBegin());  // a text that reads as the number
    if (std::holds_alternative<Bytes>(value)) scan(search.BytesBegin(), search.End());
    return first;
  }

  template <typename Test>
  std::optional<Row> Scan(std::size_t column, Test test) const {
    assert(column < columns_.size() && "CopyCursor: column index out of range");
    const int source = sources_[column];
    for (std::size_t row = 0; row < rows_->RowCount(); ++row) {
      if (test(source < 0 ? Value{} : rows_->ValueAt(row, static_cast<std::size_t>(source))))
        return RowOf(row);
    }
    return std::nullopt;
  }

  std::string table_;
  std::vector<ColumnInfo> columns_;
  std::vector<int> sources_;
  std::shared_ptr<const RowStore> rows_;
  std::shared_ptr<const Ordering> ordering_;  // the clone's, as it orders its rows now
};

class MemoryClone : public Clone {
 public:
  MemoryClone(std::string table, std::vector<ColumnInfo> columns,
              std::shared_ptr<const RowStore> rows)
      : table_(std::move(table)), columns_(std::move(columns)), rows_(std::move(rows)) {
    assert(rows_->ColumnCount() == columns_.size() && "MemoryClone: one cell per column");
    assert(rows_->RowCount() <= std::numeric_limits<std::uint32_t>::max() &&
           "MemoryClone: rows beyond a 32-bit index");
    ordering_->order.resize(rows_->RowCount());
    std::iota(ordering_->order.begin(), ordering_->order.end(), std::uint32_t{0});
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  // The form a cell is ordered by: a text folded, any other value as SortForm gives it.
  Value FormOf(const Cell& cell) const {
    if (cell.type == CellType::Text) return platform::FoldCase(ArenaView(cell));
    return SortForm(Load(cell));
  }

  void SetSort(std::string_view columns) override { SetSort(columns, {}); }

  void SetSort(std::string_view columns, const std::function<void()>& betweenSteps) override {
    if (columns == sort_) return;
    std::vector<SortKey> keys = ParseSort(columns);
    // The order is made in place of the old one: no second order is held while sorting. Until
    // it is made the clone stands in bookmark order.
    sort_.clear();
    ordering_->keys.clear();
    std::vector<std::uint32_t>& order = ordering_->order;
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    if (!keys.empty()) {
      // Cells are compared where they are stored: two texts by their folded forms without
      // making them (no copy of the sort column is held while sorting), other pairs through
      // their sort forms.
      const auto compare = [&](std::size_t a, std::size_t b, std::size_t column) {
        const Cell& x = CellOf(a, column);
        const Cell& y = CellOf(b, column);
        if (x.type == CellType::Text && y.type == CellType::Text)
          return platform::CompareText(ArenaView(x), ArenaView(y));
        return CompareSortForms(FormOf(x), FormOf(y));
      };
      // Rows with equal keys stay in bookmark order (their row order), with no buffer as a
      // stable sort would take.
      std::size_t comparisons = 0;
      const auto less = [&](std::uint32_t a, std::uint32_t b) {
        // About a millisecond of comparing between two calls.
        if (betweenSteps && ++comparisons % 16384 == 0) betweenSteps();
        for (const SortKey& key : keys) {
          const int c = compare(a, b, key.column);
          if (c != 0) return key.descending ? c > 0 : c < 0;
        }
        return a < b;
      };
      try {
        // A table stored in the order asked for (rows added in the order of their key, as a
        // shop's products often are) is ordered already: one pass tells it.
        if (!std::is_sorted(order.begin(), order.end(), less))
          std::sort(order.begin(), order.end(), less);
      } catch (...) {
        std::iota(order.begin(), order.end(), std::uint32_t{0});
        throw;
      }
    }
    ordering_->keys = std::move(keys);
    sort_ = std::string(columns);
  }

  const std::string& Sort() const override { return sort_; }

  std::size_t RowCount() const override { return ordering_->order.size(); }

  Row RowAt(std::size_t position) const override {
    assert(position < RowCount() && "RowAt: position out of range");
    return rows_->RowAt(ordering_->order.at(position));
  }

  Value ValueAt(std::size_t position, std::size_t column) const override {
    assert(position < RowCount() && column < columns_.size() && "ValueAt: out of range");
    return rows_->ValueAt(ordering_->order[position], column);
  }

  std::optional<std::size_t> Find(std::string_view text) const override {
    const Criterion criterion = Criterion::Parse(text);
    const auto column = ColumnIndex(criterion.column);
    if (!column)
      throw Error("Invalid criterion: there is no column '" + criterion.column + "' in '" +
                  std::string(text) + "'");
    if (IsNull(criterion.literal)) return std::nullopt;
    if (criterion.op == CompareOp::Equal && ordering_->AscendingBy(*column))
      return FindEqualInSortColumn(*column, criterion.literal);
    return Scan(*column, criterion, 0, RowCount());
  }

  std::unique_ptr<Recordset> OpenCursor(std::string table, std::vector<ColumnInfo> columns,
                                        std::vector<int> sources) const override {
    return std::make_unique<CopyCursor>(std::move(table), std::move(columns), std::move(sources),
                                        rows_, ordering_);
  }

  std::optional<std::size_t> LongestEqualText(std::size_t column) const override {
    assert(column < columns_.size() && "LongestEqualText: column out of range");
    if (textBounds_.empty()) textBounds_.resize(columns_.size());
    std::optional<TextBound>& bound = textBounds_[column];
    if (!bound) {
      bound.emplace();
      for (std::size_t row = 0; row < rows_->RowCount(); ++row) {
        const Cell& cell = CellOf(row, column);
        if (cell.type == CellType::Integer || cell.type == CellType::Real) bound->numbers = true;
        if (cell.type == CellType::Text)
          bound->longest = std::max<std::size_t>(bound->longest, cell.length);
      }
    }
    if (bound->numbers) return std::nullopt;
    return bound->longest * 4;
  }

 private:
  // What LongestEqualText learns of a column in one pass over its values.
  struct TextBound {
    std::size_t longest = 0;  // bytes of the longest text
    bool numbers = false;
  };

  Value Load(const Cell& cell) const { return rows_->Load(cell); }
  std::string_view ArenaView(const Cell& cell) const { return rows_->ArenaView(cell); }
  const Cell& CellOf(std::size_t row, std::size_t column) const {
    return rows_->CellOf(row, column);
  }
  const Cell& SortedCell(std::size_t position, std::size_t column) const {
    return CellOf(ordering_->order[position], column);
  }

  std::optional<std::size_t> ColumnIndex(std::string_view name) const {
    const std::string folded = platform::FoldCase(name);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (platform::FoldCase(columns_[i].name) == folded) return i;
    }
    return std::nullopt;
  }

  // "a", "[a b]", "a DESC, b ASC" -> keys; "" -> none.
  std::vector<SortKey> ParseSort(std::string_view text) const {
    std::vector<SortKey> keys;
    if (platform::TrimBlanks(text).empty()) return keys;
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = pos;
      bool bracket = false;
      while (end < text.size() && (bracket || text[end] != ',')) {
        if (text[end] == '[') bracket = true;
        if (text[end] == ']') bracket = false;
        ++end;
      }
      std::string_view item = platform::TrimBlanks(text.substr(pos, end - pos));
      SortKey key{0, false};
      std::string_view name = item;
      const std::size_t blank = item.rfind(' ');
      if (blank != std::string_view::npos && (item.empty() || item.back() != ']')) {
        const std::string word = platform::FoldCase(item.substr(blank + 1));
        if (word == "asc" || word == "desc") {
          key.descending = word == "desc";
          name = platform::TrimBlanks(item.substr(0, blank));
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
      if (Matches(Load(SortedCell(position, column)), criterion.op, criterion.literal))
        return position;
    }
    return std::nullopt;
  }

  // '=' on the first sort column, ascending: the numbers and the texts equal to the key are
  // found by halving, and the first of them in the ordering is the one found.
  std::optional<std::size_t> FindEqualInSortColumn(std::size_t column, const Value& literal) const {
    const SortedSearch search(*rows_, *ordering_, column);
    const auto* literalText = std::get_if<std::string>(&literal);
    const auto number = literalText ? NumberInText(*literalText) : NumberOf(literal);
    if (number) {
      if (const auto found = search.EqualNumber(*number)) return found;
    }
    if (!literalText)
      return Scan(column, Criterion{columns_[column].name, CompareOp::Equal, literal},
                  search.Texts(), search.BytesBegin());
    return search.EqualText(platform::FoldCase(*literalText));
  }

  std::string table_;
  std::vector<ColumnInfo> columns_;
  std::shared_ptr<const RowStore> rows_;
  // Shared with the cursors opened over the clone, which search it too.
  std::shared_ptr<Ordering> ordering_ = std::make_shared<Ordering>();
  std::string sort_;
  mutable std::vector<std::optional<TextBound>> textBounds_;  // per column, once asked
};

}  // namespace

void RowStore::Append(const Row& row) {
  assert(row.values.size() == columnCount_ && "Append: one value per column");
  struct Appending {
    RowAppender& to;
    void operator()(std::monostate) { to.Null(); }
    void operator()(std::int64_t value) { to.Integer(value); }
    void operator()(double value) { to.Real(value); }
    void operator()(const std::string& text) { to.Text(text); }
    void operator()(const Bytes& bytes) { to.Blob(bytes.data(), bytes.size()); }
  };
  RowAppender appender = BeginRow(row.bookmark);
  for (const Value& value : row.values) std::visit(Appending{appender}, value);
  appender.Finish();
  for (const StoredValue& stored : row.stored) stored_.emplace_back(RowCount() - 1, stored);
}

namespace {

// How far `to` is past `from` (not before it), without overflowing.
std::uint64_t Distance(Bookmark from, Bookmark to) {
  return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
}

}  // namespace

std::size_t RowStore::LowerBound(Bookmark bookmark) const {
  if (!listed_) {
    if (rowCount_ == 0 || bookmark <= firstBookmark_) return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(rowCount_, Distance(firstBookmark_, bookmark)));
  }
  return static_cast<std::size_t>(std::lower_bound(bookmarks_.begin(), bookmarks_.end(), bookmark) -
                                  bookmarks_.begin());
}

std::size_t RowStore::UpperBound(Bookmark bookmark) const {
  if (!listed_) {
    if (rowCount_ == 0 || bookmark < firstBookmark_) return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(rowCount_, Distance(firstBookmark_, bookmark) + 1));
  }
  return static_cast<std::size_t>(std::upper_bound(bookmarks_.begin(), bookmarks_.end(), bookmark) -
                                  bookmarks_.begin());
}

void RowStore::PushBookmark(Bookmark bookmark) {
  if (!listed_ && rowCount_ == 0) firstBookmark_ = bookmark;
  if (!listed_ && Distance(firstBookmark_, bookmark) != rowCount_) {
    bookmarks_.reserve(rowCount_ + rowCount_ / 2 + 1);
    for (std::size_t row = 0; row < rowCount_; ++row)
      bookmarks_.push_back(firstBookmark_ + static_cast<Bookmark>(row));
    listed_ = true;
  }
  if (listed_) bookmarks_.push_back(bookmark);
  ++rowCount_;
}

Row RowStore::RowAt(std::size_t row) const {
  Row out;
  out.bookmark = BookmarkAt(row);
  out.values.resize(columnCount_);
  // Each value is built in its place: a walk over the rows does this for every one of them.
  for (std::size_t c = 0; c < columnCount_; ++c) {
    const Cell& cell = CellOf(row, c);
    Value& value = out.values[c];
    switch (cell.type) {
      case CellType::Null:
        break;
      case CellType::Text:
        value.emplace<std::string>(ArenaView(cell));
        break;
      default:
        value = Load(cell);
    }
  }
  auto stored = std::lower_bound(stored_.begin(), stored_.end(), row,
                                 [](const auto& entry, std::size_t r) { return entry.first < r; });
  for (; stored != stored_.end() && stored->first == row; ++stored)
    out.stored.push_back(stored->second);
  return out;
}

RowStore::RowAppender::RowAppender(RowStore& store, Bookmark bookmark)
    : store_(store),
      bookmark_(bookmark),
      cellBlocksBefore_(store.cellBlocks_.size()),
      cellsBefore_(store.cellBlocks_.empty() ? 0 : store.cellBlocks_.back().size()),
      arenaBlocksBefore_(store.arena_.size()),
      arenaUsedBefore_(store.arena_.empty() ? 0 : store.arena_.back().used) {
  assert((store.RowCount() == 0 || store.BookmarkAt(store.RowCount() - 1) < bookmark) &&
         "BeginRow: bookmark order");
}

RowStore::RowAppender::~RowAppender() {
  if (finished_) return;
  while (!store_.stored_.empty() && store_.stored_.back().first == store_.RowCount())
    store_.stored_.pop_back();
  store_.cellBlocks_.resize(cellBlocksBefore_);
  if (!store_.cellBlocks_.empty()) store_.cellBlocks_.back().resize(cellsBefore_);
  store_.arena_.resize(arenaBlocksBefore_);
  if (!store_.arena_.empty()) store_.arena_.back().used = arenaUsedBefore_;
}

void RowStore::RowAppender::Integer(std::int64_t value) {
  Cell cell;
  cell.type = CellType::Integer;
  cell.payload = static_cast<std::uint64_t>(value);
  store_.PushCell(cell);
}

void RowStore::RowAppender::Real(double value) {
  Cell cell;
  cell.type = CellType::Real;
  std::memcpy(&cell.payload, &value, sizeof value);
  store_.PushCell(cell);
}

void RowStore::RowAppender::Text(std::string_view text) {
  store_.PushCell(store_.StoreBytes(CellType::Text, text));
}

void RowStore::RowAppender::Blob(const std::uint8_t* data, std::size_t size) {
  store_.PushCell(store_.StoreBytes(CellType::Bytes,
                                    std::string_view(reinterpret_cast<const char*>(data), size)));
}

void RowStore::RowAppender::Stored(Value value) {
  const std::size_t column = (store_.cellBlocks_.back().size() - 1) % store_.columnCount_;
  store_.stored_.emplace_back(store_.RowCount(), StoredValue{column, std::move(value)});
}

void RowStore::RowAppender::Finish() {
  assert(store_.columnCount_ == 0 || (store_.cellBlocks_.back().size() % store_.columnCount_ == 0 &&
                                      "Finish: one value per column"));
  store_.PushBookmark(bookmark_);
  finished_ = true;
}

void RowStore::PushCell(const Cell& cell) {
  if (cellBlocks_.empty() || cellBlocks_.back().size() == kRowsPerBlock * columnCount_) {
    cellBlocks_.emplace_back();
    cellBlocks_.back().reserve(kRowsPerBlock * columnCount_);
  }
  cellBlocks_.back().push_back(cell);
}

RowStore::Cell RowStore::StoreBytes(CellType type, std::string_view bytes) {
  assert(bytes.size() <= std::numeric_limits<std::uint32_t>::max() && "a value of 4 GB or more");
  Cell cell;
  cell.type = type;
  cell.length = static_cast<std::uint32_t>(bytes.size());
  if (bytes.empty()) return cell;
  if (arena_.empty() || arena_.back().size - arena_.back().used < bytes.size()) {
    ArenaBlock block;
    block.size = std::max(kArenaBlockBytes, bytes.size());
    block.bytes = std::make_unique_for_overwrite<char[]>(block.size);
    arena_.push_back(std::move(block));
  }
  ArenaBlock& block = arena_.back();
  cell.payload = (static_cast<std::uint64_t>(arena_.size() - 1) << 32) | block.used;
  std::memcpy(block.bytes.get() + block.used, bytes.data(), bytes.size());
  block.used += bytes.size();
  return cell;
}

Value RowStore::Load(const Cell& cell) const {
  switch (cell.type) {
    case CellType::Null:
      return Value{};
    case CellType::Integer:
      return static_cast<std::int64_t>(cell.payload);
    case CellType::Real: {
      double d;
      std::memcpy(&d, &cell.payload, sizeof d);
      return d;
    }
    case CellType::Text:
      return std::string(ArenaView(cell));
    case CellType::Bytes: {
      const std::string_view view = ArenaView(cell);
      return Bytes(view.begin(), view.end());
    }
  }
  return Value{};
}

std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       std::shared_ptr<const RowStore> rows) {
  return std::make_unique<MemoryClone>(std::move(table), std::move(columns), std::move(rows));
}

std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       const std::vector<Row>& rows) {
  auto store = std::make_shared<RowStore>(columns.size());
  for (const Row& row : rows) store->Append(row);
  return MakeMemoryClone(std::move(table), std::move(columns), std::move(store));
}

}  // namespace engine::detail
