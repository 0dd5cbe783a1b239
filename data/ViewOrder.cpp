// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The view's order of a dataset's rows; the contract is in ViewOrder_p.h.
#include "ViewOrder_p.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/Text.h"

namespace data {

// A row's place in the view: a table row by its bookmark; a placed row just before the first
// table row from its `before` on, after the placed rows before it in placed_.
struct ViewOrder::ViewKey {
  engine::Bookmark at = 0;  // the bookmark, or a placed row's `before`
  bool placed = false;
  std::size_t index = 0;  // a placed row's index in placed_
};

ViewOrder::ViewKey ViewOrder::KeyOf(engine::Bookmark bookmark) const {
  for (std::size_t i = 0; i < placed_.size(); ++i)
    if (placed_[i].row == bookmark) return {placed_[i].before, true, i};
  return {bookmark, false, 0};
}

bool ViewOrder::IsPlaced(engine::Bookmark bookmark) const {
  return std::any_of(placed_.begin(), placed_.end(),
                     [&](const PlacedRow& placed) { return placed.row == bookmark; });
}

std::size_t ViewOrder::FirstPlacedAfter(engine::Bookmark bookmark) const {
  const auto standsAfter = [](engine::Bookmark b, const PlacedRow& placed) {
    return b < placed.before;
  };
  const auto found = std::upper_bound(placed_.begin(), placed_.end(), bookmark, standsAfter);
  return static_cast<std::size_t>(found - placed_.begin());
}

// Appends placed row `index` as the file holds it now; one another program removed is left
// out and noted in `gone`.
void ViewOrder::AddPlaced(Table& table, std::vector<engine::Row>& rows, std::size_t index,
                          std::vector<engine::Bookmark>& gone) const {
  const engine::Bookmark bookmark = placed_[index].row;
  std::optional<engine::Row> row = table.Fetch(bookmark);
  if (row) {
    rows.push_back(std::move(*row));
  } else {
    gone.push_back(bookmark);
  }
}

void ViewOrder::Forget(const std::vector<engine::Bookmark>& rows) {
  placed_.erase(std::remove_if(placed_.begin(), placed_.end(),
                               [&](const PlacedRow& placed) {
                                 return std::find(rows.begin(), rows.end(), placed.row) !=
                                        rows.end();
                               }),
                placed_.end());
}

std::vector<engine::Row> ViewOrder::RowsAfter(Table& table, engine::Bookmark bookmark,
                                              std::size_t count) {
  if (placed_.empty()) return table.After(bookmark, count);
  const ViewKey key = KeyOf(bookmark);
  // The table rows after the key, in bookmark order, without the placed rows: after the row
  // itself, or from a placed row's `before` on.
  std::vector<engine::Row> tableRows;
  bool atEnd = false;
  bool fromStart = key.placed && key.at == std::numeric_limits<engine::Bookmark>::min();
  engine::Bookmark from = key.placed && !fromStart ? key.at - 1 : key.at;
  while (tableRows.size() < count) {
    const std::size_t want = count - tableRows.size();
    std::vector<engine::Row> rows = fromStart ? table.First(want) : table.After(from, want);
    fromStart = false;
    if (!rows.empty()) from = rows.back().bookmark;
    const bool shortRead = rows.size() < want;
    for (engine::Row& row : rows)
      if (!IsPlaced(row.bookmark)) tableRows.push_back(std::move(row));
    if (shortRead) {
      atEnd = true;
      break;
    }
  }
  std::vector<engine::Row> view;
  std::vector<engine::Bookmark> gone;
  std::size_t next = key.placed ? key.index + 1 : FirstPlacedAfter(key.at);
  for (engine::Row& row : tableRows) {
    for (; next < placed_.size() && placed_[next].before <= row.bookmark && view.size() < count;
         ++next)
      AddPlaced(table, view, next, gone);
    if (view.size() == count) break;
    view.push_back(std::move(row));
  }
  if (atEnd)
    for (; next < placed_.size() && view.size() < count; ++next) AddPlaced(table, view, next, gone);
  Forget(gone);
  return view;
}

std::vector<engine::Row> ViewOrder::RowsBefore(Table& table, engine::Bookmark bookmark,
                                               std::size_t count) {
  if (placed_.empty()) return table.Before(bookmark, count);
  const ViewKey key = KeyOf(bookmark);
  // The table rows before the key, in bookmark order, without the placed rows.
  std::vector<engine::Row> tableRows;
  bool atStart = false;
  engine::Bookmark to = key.at;
  while (tableRows.size() < count) {
    const std::size_t want = count - tableRows.size();
    std::vector<engine::Row> rows = table.Before(to, want);
    if (!rows.empty()) to = rows.front().bookmark;
    const bool shortRead = rows.size() < want;
    std::vector<engine::Row> kept;
    for (engine::Row& row : rows)
      if (!IsPlaced(row.bookmark)) kept.push_back(std::move(row));
    tableRows.insert(tableRows.begin(), std::make_move_iterator(kept.begin()),
                     std::make_move_iterator(kept.end()));
    if (shortRead) {
      atStart = true;
      break;
    }
  }
  // Built from the key backwards, then turned round.
  std::vector<engine::Row> view;
  std::vector<engine::Bookmark> gone;
  std::size_t previous = key.placed ? key.index : FirstPlacedAfter(key.at);
  for (auto row = tableRows.rbegin(); row != tableRows.rend() && view.size() < count; ++row) {
    for (; previous > 0 && placed_[previous - 1].before > row->bookmark && view.size() < count;
         --previous)
      AddPlaced(table, view, previous - 1, gone);
    if (view.size() < count) view.push_back(std::move(*row));
  }
  if (atStart)
    for (; previous > 0 && view.size() < count; --previous)
      AddPlaced(table, view, previous - 1, gone);
  std::reverse(view.begin(), view.end());
  Forget(gone);
  return view;
}

void ViewOrder::Place(engine::Bookmark row, engine::Bookmark anchor) {
  Forget({row});
  const ViewKey key = KeyOf(anchor);
  const std::size_t index = key.placed ? key.index : FirstPlacedAfter(key.at);
  placed_.insert(placed_.begin() + static_cast<std::ptrdiff_t>(index), PlacedRow{row, key.at});
}

std::string ViewOrder::CheckInvariant() const {
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    if (placed_[i].row == placed_[i].before)
      return platform::Format("placed row %lld stands before itself",
                              static_cast<long long>(placed_[i].row));
    if (i > 0 && placed_[i - 1].before > placed_[i].before)
      return platform::Format(
          "placed row %lld stands before %lld, after placed row %lld before %lld",
          static_cast<long long>(placed_[i].row), static_cast<long long>(placed_[i].before),
          static_cast<long long>(placed_[i - 1].row),
          static_cast<long long>(placed_[i - 1].before));
    for (std::size_t j = 0; j < i; ++j)
      if (placed_[j].row == placed_[i].row)
        return platform::Format("row %lld is placed twice", static_cast<long long>(placed_[i].row));
  }
  return {};
}

std::optional<std::uint64_t> ViewOrder::NumberOf(
    engine::Bookmark bookmark,
    const std::function<std::optional<std::uint64_t>(engine::Bookmark)>& rowsBefore) const {
  // A placed row stands before the first table row at or after its `before`, after the rows
  // placed there earlier; every other row at its own place, after the placed rows whose
  // `before` it reaches. The placed rows are left out of their own places in bookmark order.
  engine::Bookmark tableRow = bookmark;
  std::uint64_t placedBefore = 0;
  bool placed = false;
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    if (placed_[i].row == bookmark) {
      tableRow = placed_[i].before;
      placedBefore = i;
      placed = true;
      break;
    }
  }
  if (!placed)
    for (const PlacedRow& row : placed_)
      if (row.before <= bookmark) ++placedBefore;
  const std::optional<std::uint64_t> before = rowsBefore(tableRow);
  if (!before) return std::nullopt;
  std::uint64_t ownPlaces = 0;
  for (const PlacedRow& row : placed_)
    if (row.row < tableRow) ++ownPlaces;
  if (ownPlaces > *before) return std::nullopt;
  return *before - ownPlaces + placedBefore + 1;
}

}  // namespace data
