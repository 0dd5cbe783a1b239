// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The read-ahead a table cursor keeps while the user walks its rows (private to engine/).
//
// The cursor reads rows in keyset pages: after or before a bookmark, at most n rows, in
// bookmark order or its reverse. Invariants:
//  1. It holds no rows but the read-ahead chunk: every row whose bookmark lies in [from, to]
//     (a missing bound is the table's end), as one read returned them.
//  2. First and Last always read; After and Before are served from the chunk when it covers
//     them, else read a new chunk that grows while a walk goes on in one direction and starts
//     small again after a jump.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

class KeysetPages {
 public:
  // Reads at most `limit` rows after `bookmark` (`descending` false) or before it (true), in
  // that direction; no bookmark: from the table's first or last row.
  using ReadPage = std::function<std::vector<Row>(std::optional<Bookmark> bookmark,
                                                  std::size_t limit, bool descending)>;

  KeysetPages(std::size_t firstChunk, std::size_t largestChunk, ReadPage read);
  // The reader usually reaches into the cursor that owns these pages, so they stay with it.
  KeysetPages(const KeysetPages&) = delete;
  KeysetPages& operator=(const KeysetPages&) = delete;

  // The calls of Recordset, for a count above zero and a bookmark with a row beyond it.
  std::vector<Row> First(std::size_t count);
  std::vector<Row> Last(std::size_t count);
  std::vector<Row> After(Bookmark bookmark, std::size_t count);
  std::vector<Row> Before(Bookmark bookmark, std::size_t count);
  // Keeps the chunk true to `row`, just read under `bookmark` (nothing: the row is gone).
  void Refetched(Bookmark bookmark, const std::optional<Row>& row);
  // Forgets the chunk.
  void Drop() { valid_ = false; }

 private:
  struct Chunk {
    std::vector<Row> rows;    // in bookmark order
    bool reachedEnd = false;  // no row lies beyond them in the direction read
  };
  Chunk ReadChunk(std::optional<Bookmark> bookmark, std::size_t limit, bool descending);
  // Keeps `chunk` as the read-ahead, read forward from `from` or backward to `to`.
  void KeepForward(Chunk chunk, std::optional<Bookmark> from);
  void KeepBackward(Chunk chunk, std::optional<Bookmark> to);
  std::size_t ChunkFor(std::size_t count, bool continuing);
  std::vector<Row> Front(std::size_t count) const;
  std::vector<Row> Back(std::size_t count) const;

  const std::size_t firstChunk_;
  const std::size_t largestChunk_;
  ReadPage read_;
  bool valid_ = false;
  std::optional<Bookmark> from_;  // nothing: from the table's first row
  std::optional<Bookmark> to_;    // nothing: to the table's last row
  std::vector<Row> rows_;
  std::size_t chunk_;
};

}  // namespace engine::detail
