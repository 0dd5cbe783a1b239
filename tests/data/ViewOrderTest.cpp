// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The view's order of the rows saved by Insert, read over a table held in memory: where a
// placed row stands, that it is met once, and what becomes of it when it is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/ViewOrder_p.h"

namespace datatest {
namespace {

using Bookmarks = std::vector<engine::Bookmark>;

// A table of rows with the given bookmarks, read as the engine cursor reads one.
class MemoryTable : public data::ViewOrder::Table {
 public:
  explicit MemoryTable(Bookmarks rows) : rows_(std::move(rows)) {
    std::sort(rows_.begin(), rows_.end());
  }
  void Remove(engine::Bookmark bookmark) {
    rows_.erase(std::remove(rows_.begin(), rows_.end(), bookmark), rows_.end());
  }
  std::vector<engine::Row> First(std::size_t count) override {
    return Slice(0, std::min(count, rows_.size()));
  }
  std::vector<engine::Row> After(engine::Bookmark bookmark, std::size_t count) override {
    const auto from = static_cast<std::size_t>(
        std::upper_bound(rows_.begin(), rows_.end(), bookmark) - rows_.begin());
    return Slice(from, std::min(rows_.size(), from + count));
  }
  std::vector<engine::Row> Before(engine::Bookmark bookmark, std::size_t count) override {
    const auto to = static_cast<std::size_t>(
        std::lower_bound(rows_.begin(), rows_.end(), bookmark) - rows_.begin());
    return Slice(to > count ? to - count : 0, to);
  }
  std::optional<engine::Row> Fetch(engine::Bookmark bookmark) override {
    if (!std::binary_search(rows_.begin(), rows_.end(), bookmark)) return std::nullopt;
    return engine::Row{bookmark, {}};
  }

 private:
  std::vector<engine::Row> Slice(std::size_t from, std::size_t to) const {
    std::vector<engine::Row> rows;
    for (std::size_t i = from; i < to; ++i) rows.push_back(engine::Row{rows_[i], {}});
    return rows;
  }
  Bookmarks rows_;
};

Bookmarks BookmarksOf(const std::vector<engine::Row>& rows) {
  Bookmarks bookmarks;
  for (const engine::Row& row : rows) bookmarks.push_back(row.bookmark);
  return bookmarks;
}

// One case: a table of rows 1 to 5 plus the saved rows, each placed before an anchor in
// turn, then the rows after and before `from`, at most `count`.
struct OrderCase {
  std::string name;
  Bookmarks saved;    // rows saved by Insert (the table's largest bookmarks)
  Bookmarks anchors;  // for each, the row current when it was inserted
  engine::Bookmark from;
  std::size_t count;
  Bookmarks after;
  Bookmarks before;
};

class ViewOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(ViewOrderTest, ReadsMergeThePlacedRowsInAtTheirPlacesAndMeetThemOnce) {
  const OrderCase& c = GetParam();
  Bookmarks rows = {1, 2, 3, 4, 5};
  rows.insert(rows.end(), c.saved.begin(), c.saved.end());
  MemoryTable table(rows);
  data::ViewOrder order;
  for (std::size_t i = 0; i < c.saved.size(); ++i) {
    order.Place(c.saved[i], c.anchors[i]);
    EXPECT_TRUE(order.IsPlaced(c.saved[i]));
  }
  EXPECT_EQ(order.CheckInvariant(), "");
  EXPECT_EQ(BookmarksOf(order.RowsAfter(table, c.from, c.count)), c.after);
  EXPECT_EQ(BookmarksOf(order.RowsBefore(table, c.from, c.count)), c.before);
  EXPECT_EQ(order.CheckInvariant(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewOrderTest,
    testing::Values(
        // No row placed: bookmark order.
        OrderCase{"NonePlaced", {}, {}, 3, 10, {4, 5}, {1, 2}},
        // View 6 1 2 3 4 5.
        OrderCase{"AtTheStartReadFromTheFirstRow", {6}, {1}, 1, 10, {2, 3, 4, 5}, {6}},
        OrderCase{"AtTheStartReadFromThePlacedRow", {6}, {1}, 6, 10, {1, 2, 3, 4, 5}, {}},
        // View 1 2 6 3 4 5.
        OrderCase{"InTheMiddleReadFromTheFirstRow", {6}, {3}, 1, 10, {2, 6, 3, 4, 5}, {}},
        OrderCase{"InTheMiddleReadFromTheLastRow", {6}, {3}, 5, 10, {}, {1, 2, 6, 3, 4}},
        OrderCase{"InTheMiddleReadFromThePlacedRow", {6}, {3}, 6, 10, {3, 4, 5}, {1, 2}},
        OrderCase{"InTheMiddleReadAFewRows", {6}, {3}, 2, 2, {6, 3}, {1}},
        OrderCase{"InTheMiddleReadAFewRowsBack", {6}, {3}, 4, 2, {5}, {6, 3}},
        // View 1 2 3 4 6 5: the largest bookmark is not met again at the table's end.
        OrderCase{"BeforeTheLastRowReadFromTheLastRow", {6}, {5}, 5, 10, {}, {1, 2, 3, 4, 6}},
        OrderCase{"BeforeTheLastRowReadFromThePlacedRow", {6}, {5}, 6, 10, {5}, {1, 2, 3, 4}},
        // Row 7 inserted while row 6, placed before 3, was current: view 1 2 7 6 3 4 5.
        OrderCase{"BeforeAPlacedRow", {6, 7}, {3, 6}, 2, 10, {7, 6, 3, 4, 5}, {1}},
        OrderCase{"BeforeAPlacedRowReadBack", {6, 7}, {3, 6}, 3, 10, {4, 5}, {1, 2, 7, 6}},
        // Rows placed at two places: view 6 1 2 3 7 4 5.
        OrderCase{"AtTwoPlaces", {6, 7}, {1, 4}, 6, 10, {1, 2, 3, 7, 4, 5}, {}},
        OrderCase{"AtTwoPlacesReadBack", {6, 7}, {1, 4}, 5, 10, {}, {6, 1, 2, 3, 7, 4}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(ViewOrderDeleteTest, APlacedRowDeletedHereStandsNowhere) {
  MemoryTable table({1, 2, 3, 4, 5, 6});
  data::ViewOrder order;
  order.Place(6, 3);
  table.Remove(6);
  order.Forget({6});
  EXPECT_FALSE(order.IsPlaced(6));
  EXPECT_TRUE(order.Empty());
  EXPECT_EQ(BookmarksOf(order.RowsAfter(table, 1, 10)), (Bookmarks{2, 3, 4, 5}));
  EXPECT_EQ(order.CheckInvariant(), "");
}

// Guards against a placed row that another program deleted coming back as an empty row, or
// being looked for at every read.
TEST(ViewOrderDeleteTest, APlacedRowAnotherProgramDeletedIsLeftOutAndForgotten) {
  MemoryTable table({1, 2, 3, 4, 5, 6, 7});
  data::ViewOrder order;
  order.Place(6, 3);
  order.Place(7, 4);
  table.Remove(6);
  EXPECT_EQ(BookmarksOf(order.RowsAfter(table, 1, 10)), (Bookmarks{2, 3, 7, 4, 5}));
  EXPECT_FALSE(order.IsPlaced(6));
  EXPECT_TRUE(order.IsPlaced(7));
  table.Remove(7);
  EXPECT_EQ(BookmarksOf(order.RowsBefore(table, 5, 10)), (Bookmarks{1, 2, 3, 4}));
  EXPECT_TRUE(order.Empty());
  EXPECT_EQ(order.CheckInvariant(), "");
}

TEST(ViewOrderDeleteTest, PlacingARowAgainMovesIt) {
  MemoryTable table({1, 2, 3, 4, 5, 6});
  data::ViewOrder order;
  order.Place(6, 2);
  order.Place(6, 4);
  EXPECT_EQ(order.CheckInvariant(), "");
  EXPECT_EQ(BookmarksOf(order.RowsAfter(table, 1, 10)), (Bookmarks{2, 3, 6, 4, 5}));
  order.Clear();
  EXPECT_EQ(BookmarksOf(order.RowsAfter(table, 1, 10)), (Bookmarks{2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace datatest
