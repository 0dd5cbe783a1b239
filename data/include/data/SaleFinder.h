// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find: the sale whose field's text begins with a typed text, searched in the dataset's
// bookmark order from the current sale on, wrapping at the end.
//
// A search the table's index answers in a few seeks (Recordset::FindPrefixIndexed) is answered
// at once, on the caller's thread, through a read-only connection of the finder's own. Every
// other search runs on a worker thread over a second read-only connection, opened for that
// search and interrupted by the next search or Cancel: the caller's window keeps running, and
// the worker's progress and answer reach the main thread (platform/MainThread.h).
//
// The finder only searches: going to the sale found is the caller's move (TDataSet's
// GotoBookmark, which settles the current row first).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/Value.h"

namespace data {

class TADOQuery;

class SaleFinder {
 public:
  enum class Direction {
    FromCurrent,  // the current sale counts: typing keeps a match that still matches
    Next,         // the first after the current
    Previous,     // the first before the current, going back
  };
  struct Outcome {
    std::optional<TBookmark> found;  // nothing: no sale matches
    bool wrapped = false;            // found past the table's end (its start, going back)
    std::string error;               // not empty: the search failed, and says why
  };
  using Done = std::function<void(const Outcome&)>;
  // Between two chunks of a search beside the window: how far it has come, 0 to 100.
  using Progress = std::function<void(int percent)>;

  // Finds in `query`'s table, by the column of the field `fieldName`.
  SaleFinder(TADOQuery& query, std::string fieldName);
  ~SaleFinder();  // cancels a search under way and waits for its worker
  SaleFinder(const SaleFinder&) = delete;
  SaleFinder& operator=(const SaleFinder&) = delete;

  // Cancels the search under way, then searches for `text` (taken literally, letter case
  // ignored as the lookups ignore it) from `current` (nothing: from the table's start). The
  // outcome is returned when an index answered; otherwise the search goes on beside the
  // caller, nothing is returned, and `done` is called on the main thread once it is over
  // (never for a cancelled search), `progress` meanwhile. Throws platform::EOleException when
  // the finder's connection cannot be opened.
  std::optional<Outcome> Find(const std::string& text, std::optional<TBookmark> current,
                              Direction direction, Done done, Progress progress);
  // Ends the search beside the caller, if any (its `done` is not called).
  void Cancel();
  bool Searching() const;

  // How the last search was answered: through the index (at once) or by the worker.
  bool LastAnsweredByIndex() const { return lastIndexed_; }

 private:
  class Worker;
  void OpenIndexConnection();

  TADOQuery& query_;
  std::string fieldName_;
  struct Engine;
  std::unique_ptr<Engine> engine_;  // the connection and cursor for the indexed searches
  std::shared_ptr<Worker> worker_;
  bool lastIndexed_ = false;
};

}  // namespace data
