// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The record position: how many sales the dataset's table holds, and the number of a sale in
// the dataset's bookmark order, for the status line under the grid.
//
// The count is read beside the window: a worker thread over a read-only connection of its
// own, started by Recount (which ends a count under way) and interrupted by the next Recount
// or the destructor; its answer reaches the main thread (platform/MainThread.h). A sale's
// number is read at once, on the caller's thread, through a second read-only connection,
// counting from the nearest bookmark the count sampled (every kSampledEvery rows), or else no
// more than a bounded stretch of the table: a number that would take longer to count is not
// known, and said so, rather than guessed. The samples are dropped at each Recount, so that
// rows saved or deleted since are counted again before a number is read from them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/Value.h"

namespace data {

class TADOQuery;

class RecordPosition {
 public:
  // How many rows at most a sale's number is counted through.
  static constexpr std::uint64_t kCountedStretch = 100000;
  // The count keeps the bookmark of every so many rows, so that a number is counted from the
  // nearest of them (about 20 kB at ten million rows).
  static constexpr std::uint64_t kSampledEvery = 4096;

  explicit RecordPosition(TADOQuery& query);
  ~RecordPosition();  // interrupts a count under way and waits for its worker
  RecordPosition(const RecordPosition&) = delete;
  RecordPosition& operator=(const RecordPosition&) = delete;

  // Starts counting the table's rows again; `counted` is called on the main thread with the
  // count once it is known (not for a count that a later Recount ended, nor for a failed one).
  void Recount(std::function<void()> counted);
  // Whether the dataset's table can count at all (a file's can; a server's cannot yet).
  bool CanCount() const;
  // The last count, while no count is under way; nothing while counting or unknown.
  std::optional<std::uint64_t> Count() const;
  // The number, from 1, of the sale `bookmark` in the order the dataset's views show; nothing
  // when not known within the stretch (from the table's start, or back from its end while the
  // count is known).
  std::optional<std::uint64_t> NumberOf(TBookmark bookmark);

 private:
  class Counter;
  struct Engine;
  void StopCounting();

  TADOQuery& query_;
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<Counter> counter_;
  std::optional<std::uint64_t> count_;
  std::vector<TBookmark> samples_;  // row i * sampledEvery_'s bookmark, with the count
  std::uint64_t sampledEvery_ = 1;
};

}  // namespace data
