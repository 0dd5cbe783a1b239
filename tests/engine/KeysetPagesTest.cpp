// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The read-ahead both table cursors share: which pages it asks for and what it serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/KeysetPages_p.h"

using engine::Bookmark;
using engine::Row;
using engine::detail::KeysetPages;

namespace {

// One call to the reader. No bookmark means reading from the table's start, or from its end when
// descending. The defaulted comparison lets whole lists of reads be checked at once.
struct Read {
  std::optional<Bookmark> bookmark;
  std::size_t limit;
  bool descending;
  bool operator==(const Read&) const = default;
};

// Pages over the rows 1..1000 (every third missing), recording each read they make.
class KeysetPagesTest : public ::testing::Test {
 protected:
  // Leaves 1, 2, 4, 5, 7, 8 and so on up to 997, 998, 1000, so a bookmark's number is not its
  // position.
  void SetUp() override {
    for (Bookmark b = 1; b <= 1000; ++b) {
      if (b % 3 != 0) table_.push_back(b);
    }
  }

  // Gives up to limit rows strictly beyond the bookmark, nearest first: descending from 997 starts
  // with 995, 994, 992.
  std::vector<Row> ReadPage(std::optional<Bookmark> bookmark, std::size_t limit, bool descending) {
    reads_.push_back({bookmark, limit, descending});
    std::vector<Row> page;
    if (!descending) {
      for (Bookmark b : table_) {
        if (page.size() == limit) break;
        if (!bookmark || b > *bookmark) page.push_back(Row{b, {}});
      }
    } else {
      for (auto it = table_.rbegin(); it != table_.rend() && page.size() < limit; ++it) {
        if (!bookmark || *it < *bookmark) page.push_back(Row{*it, {}});
      }
    }
    return page;
  }

  static std::vector<Bookmark> Bookmarks(const std::vector<Row>& rows) {
    std::vector<Bookmark> result;
    for (const Row& row : rows) result.push_back(row.bookmark);
    return result;
  }

  std::vector<Bookmark> table_;
  std::vector<Read> reads_;
  // Pages start at 4 rows and grow to 16. This member is declared last, so table_ and reads_ exist
  // before the object whose callback uses them.
  KeysetPages pages_{4, 16, [this](std::optional<Bookmark> b, std::size_t n, bool d) {
                       return ReadPage(b, n, d);
                     }};
};

// First(2) reads four rows, 1, 2, 4, 5, and the next call is served from them. Pages then double
// to 8 and 16 and stay there. Sixteen rows span 24 bookmarks because of the gaps, hence the reads
// after 17, 41, 65 and so on.
TEST_F(KeysetPagesTest, WalkForwardGrowsThePagesAndServesFromThem) {
  EXPECT_EQ(Bookmarks(pages_.First(2)), (std::vector<Bookmark>{1, 2}));
  EXPECT_EQ(Bookmarks(pages_.After(2, 2)), (std::vector<Bookmark>{4, 5}));  // from the chunk
  EXPECT_EQ(Bookmarks(pages_.After(5, 2)), (std::vector<Bookmark>{7, 8}));
  EXPECT_EQ(Bookmarks(pages_.After(8, 1)), (std::vector<Bookmark>{10}));
  EXPECT_EQ(Bookmarks(pages_.After(10, 1)), (std::vector<Bookmark>{11}));
  for (Bookmark b = 11; b < 200;) b = pages_.After(b, 1).at(0).bookmark;
  EXPECT_EQ(reads_, (std::vector<Read>{{std::nullopt, 4, false},
                                       {5, 8, false},
                                       {17, 16, false},
                                       {41, 16, false},
                                       {65, 16, false},
                                       {89, 16, false},
                                       {113, 16, false},
                                       {137, 16, false},
                                       {161, 16, false},
                                       {185, 16, false}}));
}

// Last(3) reads 1000, 998, 997, 995 and returns its rows in ascending order. Before(997, 2) finds
// just 995 in the chunk, so it reads on from 997 with the doubled size 8. Bookmark 500 lies far
// outside the chunk, so the size falls back to 4. The final Before(1, 3) needs no read, as the
// chunk begins at the table's start.
TEST_F(KeysetPagesTest, AJumpStartsSmallAgainAndTheEndsNeedNoFurtherRead) {
  EXPECT_EQ(Bookmarks(pages_.Last(3)), (std::vector<Bookmark>{997, 998, 1000}));
  EXPECT_TRUE(pages_.After(1000, 5).empty());  // the chunk reaches the table's end
  EXPECT_EQ(Bookmarks(pages_.Before(997, 2)), (std::vector<Bookmark>{994, 995}));
  EXPECT_EQ(Bookmarks(pages_.Before(500, 2)), (std::vector<Bookmark>{497, 499}));
  EXPECT_EQ(Bookmarks(pages_.First(1)), (std::vector<Bookmark>{1}));
  EXPECT_TRUE(pages_.Before(1, 3).empty());
  EXPECT_EQ(
      reads_,
      (std::vector<Read>{
          {std::nullopt, 4, true}, {997, 8, true}, {500, 4, true}, {std::nullopt, 4, false}}));
}

// The count 30 is above the largest page of 16, yet it takes one read of 30 and not several
// smaller ones.
TEST_F(KeysetPagesTest, ACountAboveThePageIsReadWhole) {
  EXPECT_EQ(pages_.First(30).size(), 30u);
  EXPECT_EQ(reads_, (std::vector<Read>{{std::nullopt, 30, false}}));
}

// table_ itself does not change: row 2 leaves the chunk and row 3 enters it at its sorted place,
// so answers that differ from table_ show that the chunk was used. After Drop, the answer 2, 4
// comes from a new read of table_.
TEST_F(KeysetPagesTest, RefetchedRowsAndDropKeepTheChunkTrue) {
  pages_.First(2);  // rows 1, 2, 4, 5
  pages_.Refetched(2, std::nullopt);
  EXPECT_EQ(Bookmarks(pages_.After(1, 2)), (std::vector<Bookmark>{4, 5}));
  pages_.Refetched(3, Row{3, {}});
  EXPECT_EQ(Bookmarks(pages_.After(1, 2)), (std::vector<Bookmark>{3, 4}));
  EXPECT_EQ(reads_.size(), 1u);
  pages_.Drop();
  EXPECT_EQ(Bookmarks(pages_.After(1, 2)), (std::vector<Bookmark>{2, 4}));
  EXPECT_EQ(reads_.size(), 2u);
}

}  // namespace
