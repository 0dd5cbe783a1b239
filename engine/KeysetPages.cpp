// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeysetPages_p.h"

#include <algorithm>
#include <utility>

namespace engine::detail {
namespace {

// Serves pages of rows in bookmark order from a held chunk and calls the reader when the chunk
// cannot answer. A read takes its size from ChunkFor and its rows from ReadChunk; KeepForward or
// KeepBackward then replaces the chunk and its bounds, and Front or Back copies out the page. The
// binary searches need rows_ ascending by bookmark, whichever way it was read.
bool LessBookmark(const Row& row, Bookmark bookmark) {
  return row.bookmark < bookmark;
}

}  // namespace

KeysetPages::KeysetPages(std::size_t firstChunk, std::size_t largestChunk, ReadPage read)
    : firstChunk_(firstChunk),
      largestChunk_(largestChunk),
      read_(std::move(read)),
      chunk_(firstChunk) {}

KeysetPages::Chunk KeysetPages::ReadChunk(std::optional<Bookmark> bookmark, std::size_t limit,
                                          bool descending) {
  Chunk chunk;
  chunk.rows = read_(bookmark, limit, descending);
  // Exactly `limit` rows leave the end unknown; it then takes another read, perhaps an empty one,
  // to find it.
  chunk.reachedEnd = chunk.rows.size() < limit;
  // A descending read starts with the row nearest the bookmark, so it is turned round.
  if (descending) std::reverse(chunk.rows.begin(), chunk.rows.end());
  return chunk;
}

void KeysetPages::KeepForward(Chunk chunk, std::optional<Bookmark> from) {
  valid_ = true;
  from_ = from;
  to_ = chunk.reachedEnd || chunk.rows.empty()
            ? std::nullopt
            : std::optional<Bookmark>(chunk.rows.back().bookmark);
  rows_ = std::move(chunk.rows);
}

void KeysetPages::KeepBackward(Chunk chunk, std::optional<Bookmark> to) {
  valid_ = true;
  to_ = to;
  from_ = chunk.reachedEnd || chunk.rows.empty()
              ? std::nullopt
              : std::optional<Bookmark>(chunk.rows.front().bookmark);
  rows_ = std::move(chunk.rows);
}

std::size_t KeysetPages::ChunkFor(std::size_t count, bool continuing) {
  // With a first chunk of 100 and a largest of 400, a continued walk reads 100, 200, 400, 400.
  chunk_ = continuing ? std::min(chunk_ * 2, largestChunk_) : firstChunk_;
  return std::max(count, chunk_);
}

std::vector<Row> KeysetPages::Front(std::size_t count) const {
  const std::size_t served = std::min(count, rows_.size());
  return {rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(served)};
}

std::vector<Row> KeysetPages::Back(std::size_t count) const {
  const std::size_t served = std::min(count, rows_.size());
  return {rows_.end() - static_cast<std::ptrdiff_t>(served), rows_.end()};
}

std::vector<Row> KeysetPages::First(std::size_t count) {
  const std::size_t limit = ChunkFor(count, false);
  KeepForward(ReadChunk(std::nullopt, limit, false), std::nullopt);
  return Front(count);
}

std::vector<Row> KeysetPages::Last(std::size_t count) {
  const std::size_t limit = ChunkFor(count, false);
  KeepBackward(ReadChunk(std::nullopt, limit, true), std::nullopt);
  return Back(count);
}

std::vector<Row> KeysetPages::After(Bookmark bookmark, std::size_t count) {
  // Bookmarks are integers, so a chunk that starts at bookmark + 1 misses nothing after
  // `bookmark`.
  const bool covered = valid_ && (!from_ || *from_ <= bookmark + 1);
  if (covered) {
    const auto begin =
        std::upper_bound(rows_.begin(), rows_.end(), bookmark,
                         [](Bookmark b, const Row& row) { return b < row.bookmark; });
    const auto available = static_cast<std::size_t>(rows_.end() - begin);
    // Too few rows are still the full answer when the chunk runs to the table's end.
    if (available >= count || !to_) {
      const std::size_t served = std::min(count, available);
      return {begin, begin + static_cast<std::ptrdiff_t>(served)};
    }
  }
  const bool continuing = covered && to_ && bookmark <= *to_;
  const std::size_t limit = ChunkFor(count, continuing);
  // The bound is bookmark + 1 even if no row has that bookmark, as the read proved the gap empty.
  // The new chunk replaces the old one, without joining them.
  KeepForward(ReadChunk(bookmark, limit, false), bookmark + 1);
  return Front(count);
}

std::vector<Row> KeysetPages::Before(Bookmark bookmark, std::size_t count) {
  const bool covered = valid_ && (!to_ || *to_ >= bookmark - 1);
  if (covered) {
    const auto end = std::lower_bound(rows_.begin(), rows_.end(), bookmark, LessBookmark);
    const auto available = static_cast<std::size_t>(end - rows_.begin());
    if (available >= count || !from_) {
      const std::size_t served = std::min(count, available);
      // Takes the rows nearest the bookmark, not the chunk's first ones.
      return {end - static_cast<std::ptrdiff_t>(served), end};
    }
  }
  const bool continuing = covered && from_ && bookmark >= *from_;
  const std::size_t limit = ChunkFor(count, continuing);
  KeepBackward(ReadChunk(bookmark, limit, true), bookmark - 1);
  return Back(count);
}

void KeysetPages::Refetched(Bookmark bookmark, const std::optional<Row>& row) {
  if (!valid_) return;
  auto found = std::lower_bound(rows_.begin(), rows_.end(), bookmark, LessBookmark);
  if (found != rows_.end() && found->bookmark == bookmark) {
    if (row)
      *found = *row;
    else
      rows_.erase(found);
  } else if (row && (!from_ || *from_ <= bookmark) && (!to_ || bookmark <= *to_)) {
    // Only a row within the bounds goes in; one outside would suggest that the rows between are
    // known too.
    rows_.insert(found, *row);
  }
}

}  // namespace engine::detail
