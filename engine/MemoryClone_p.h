// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Rows held in memory, compactly, and the read-only clone over them (private to engine/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

// A table's rows in bookmark order, each value in 16 bytes (numbers in place, texts and bytes
// in an arena): 100,000 products take about a sixth of what rows of Value variants would.
// Rows are appended one at a time, so a large table is never held twice while it is read, and
// the storage grows in blocks that never move, so filling it copies nothing and touches each
// page of memory once. Once filled it is not changed, so clones and a cursor can share it.
class RowStore {
 public:
  explicit RowStore(std::size_t columnCount) : columnCount_(columnCount) {}

  // One stored value.
  enum class CellType : std::uint8_t { Null, Integer, Real, Text, Bytes };
  struct Cell {
    std::uint64_t payload = 0;  // the integer, the double's bits, or the arena block and offset
    std::uint32_t length = 0;   // bytes in the arena
    CellType type = CellType::Null;
  };

  // Appends a row whose bookmark is greater than every bookmark held.
  void Append(const Row& row);

  // Appends a row value by value, in column order, without making a Row first. A row that
  // is not finished (a value failed to decode) is left out: the appender withdraws it.
  class RowAppender {
   public:
    ~RowAppender();
    RowAppender(const RowAppender&) = delete;
    RowAppender& operator=(const RowAppender&) = delete;
    void Null() { store_.PushCell(Cell{}); }
    void Integer(std::int64_t value);
    void Real(double value);
    void Text(std::string_view text);
    void Blob(const std::uint8_t* data, std::size_t size);
    // The value the file stores for the cell just appended, where it reads differently.
    void Stored(Value value);
    void Finish();

   private:
    friend class RowStore;
    RowAppender(RowStore& store, Bookmark bookmark);
    RowStore& store_;
    Bookmark bookmark_;
    std::size_t cellBlocksBefore_;
    std::size_t cellsBefore_;  // in the last block
    std::size_t arenaBlocksBefore_;
    std::size_t arenaUsedBefore_;  // of the last block
    bool finished_ = false;
  };
  RowAppender BeginRow(Bookmark bookmark) { return RowAppender(*this, bookmark); }

  std::size_t ColumnCount() const { return columnCount_; }
  std::size_t RowCount() const { return rowCount_; }
  Bookmark BookmarkAt(std::size_t row) const {
    return listed_ ? bookmarks_[row]
                   : static_cast<Bookmark>(static_cast<std::uint64_t>(firstBookmark_) + row);
  }
  // The first row whose bookmark is not less than (UpperBound: greater than) `bookmark`.
  std::size_t LowerBound(Bookmark bookmark) const;
  std::size_t UpperBound(Bookmark bookmark) const;
  // A copy of row `row` (0 = the first in bookmark order).
  Row RowAt(std::size_t row) const;
  Value ValueAt(std::size_t row, std::size_t column) const { return Load(CellOf(row, column)); }

  const Cell& CellOf(std::size_t row, std::size_t column) const {
    return cellBlocks_[row / kRowsPerBlock][(row % kRowsPerBlock) * columnCount_ + column];
  }
  std::string_view ArenaView(const Cell& cell) const {
    if (cell.length == 0) return {};
    return {arena_[cell.payload >> 32].bytes.get() + (cell.payload & 0xFFFFFFFFu), cell.length};
  }
  Value Load(const Cell& cell) const;

 private:
  static constexpr std::size_t kRowsPerBlock = 4096;
  static constexpr std::size_t kArenaBlockBytes = std::size_t{1} << 20;
  struct ArenaBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };

  Cell StoreBytes(CellType type, std::string_view bytes);
  void PushCell(const Cell& cell);
  void PushBookmark(Bookmark bookmark);

  std::size_t columnCount_;
  // The rows' bookmarks, ascending. While they run one after another from the first (as a
  // table's rowids mostly do) only the first is kept; the first gap lists them, one per row.
  std::size_t rowCount_ = 0;
  Bookmark firstBookmark_ = 0;
  bool listed_ = false;
  std::vector<Bookmark> bookmarks_;  // one per row once listed_, else empty
  // Row::stored of every row that has one, with its row's index, in row order: few rows do.
  std::vector<std::pair<std::size_t, StoredValue>> stored_;
  // Row-major, columnCount_ cells a row; each block holds kRowsPerBlock rows, reserved whole.
  std::vector<std::vector<Cell>> cellBlocks_;
  // The bytes of every text and byte value; a value never spans two blocks.
  std::vector<ArenaBlock> arena_;
};

// A clone over rows already held: no row is copied. `columns` should report not updatable.
std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       std::shared_ptr<const RowStore> rows);
// A clone of `table` over `rows` (in bookmark order), copied in.
std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       const std::vector<Row>& rows);

}  // namespace engine::detail
