// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The order in which a dataset's view shows its rows: bookmark order, with the rows saved by
// Insert spliced in where they were typed ("placed rows"), so that a new row whose bookmark is
// the table's largest neither jumps to the end nor shows twice. Private to the data layer.
//
// Each placed row stands just before the first table row whose bookmark is at least its
// `before` (the row that was current when it was inserted), after the placed rows that stand
// there already. A read past the rows a view holds (RowsAfter, RowsBefore) merges the placed
// rows in at their places and leaves them out of their own place in bookmark order; a placed
// row the table no longer holds is left out and forgotten.
//
// Invariant (CheckInvariant): the placed rows are kept in view order, so sorted by `before`;
// each row is placed once; no row stands before itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Recordset.h"

namespace data {

class ViewOrder {
 public:
  // The table's rows in bookmark order, as the engine cursor reads them (see
  // engine::Recordset); failures pass through unchanged.
  class Table {
   public:
    virtual ~Table() = default;
    virtual std::vector<engine::Row> First(std::size_t count) = 0;
    virtual std::vector<engine::Row> After(engine::Bookmark bookmark, std::size_t count) = 0;
    virtual std::vector<engine::Row> Before(engine::Bookmark bookmark, std::size_t count) = 0;
    virtual std::optional<engine::Row> Fetch(engine::Bookmark bookmark) = 0;
  };

  // No placed row: the view's order is bookmark order.
  bool Empty() const { return placed_.empty(); }
  bool IsPlaced(engine::Bookmark bookmark) const;
  // The view is read again from an end (First, Last, Append): bookmark order again.
  void Clear() { placed_.clear(); }
  // Row `row`, just saved, stands where it was typed: before `anchor` (a table row or a
  // placed one), after the rows placed there before it.
  void Place(engine::Bookmark row, engine::Bookmark anchor);
  // The rows stand at their own places again (they were deleted, or are gone).
  void Forget(const std::vector<engine::Bookmark>& rows);

  // The rows after (before) `bookmark` in the view's order, at most `count`, in that order.
  std::vector<engine::Row> RowsAfter(Table& table, engine::Bookmark bookmark, std::size_t count);
  std::vector<engine::Row> RowsBefore(Table& table, engine::Bookmark bookmark, std::size_t count);

  // The number, from 1, of the row `bookmark` in the view's order, given how many rows of the
  // table stand before a bookmark in bookmark order (`rowsBefore`; nothing when not known).
  std::optional<std::uint64_t> NumberOf(
      engine::Bookmark bookmark,
      const std::function<std::optional<std::uint64_t>(engine::Bookmark)>& rowsBefore) const;

  // The invariant above, described when it does not hold; empty when it holds.
  std::string CheckInvariant() const;

 private:
  // A row saved by Insert, held in the view before the first table row whose bookmark is at
  // least `before` (after other placed rows standing there), not at its own place.
  struct PlacedRow {
    engine::Bookmark row;
    engine::Bookmark before;
  };
  struct ViewKey;

  ViewKey KeyOf(engine::Bookmark bookmark) const;
  std::size_t FirstPlacedAfter(engine::Bookmark bookmark) const;
  void AddPlaced(Table& table, std::vector<engine::Row>& rows, std::size_t index,
                 std::vector<engine::Bookmark>& gone) const;

  std::vector<PlacedRow> placed_;  // in view order, so sorted by `before`
};

}  // namespace data
