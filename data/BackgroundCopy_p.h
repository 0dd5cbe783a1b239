// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A lookup dataset's copy of its table, read by a worker thread (private to data/).
//
// The worker opens a second, read-only connection (with the dataset's connection string, so it
// works for every provider), off the main thread so that the first screen never waits for it;
// the worker reads the copy (one
// state of the table, as it stood at one moment of the read, whatever another program writes
// meanwhile: Recordset::BeginCopy), then makes list entries (the pick list's) from the same
// rows, one per row from a given row on, when they were asked for in time (page by page as the
// rows come, when the provider hands them so, and handed on in batches), and sorts the copy
// in the lookups' ordering, so that the main thread only takes the finished result. The worker
// touches nothing of the program but its own connection and its result.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/TDataSet.h"
#include "engine/Connection.h"
#include "engine/Recordset.h"
#include "platform/TStrings.h"

namespace data {

class BackgroundCopy {
 public:
  // Entries: one call of `makeEntries` per row whose bookmark is at least `from`, with the
  // texts of `columns` (indexes into the copied columns).
  struct Entries {
    engine::Bookmark from = 0;
    std::vector<std::size_t> columns;
    EntryMaker makeEntries;
    // Called on the worker when entries have come that were not yet taken (once until
    // TakeArrivals is next called).
    std::function<void()> arrived;
  };
  // The entries come since the last TakeArrivals.
  struct Arrivals {
    platform::TStrings entries;
    bool again = false;     // every entry handed before is void: the list starts over
    bool complete = false;  // no more are coming
    // No second connection: the entries asked for, for the caller to make on its own.
    std::optional<Entries> unmade;
  };
  struct Result {
    std::unique_ptr<engine::Clone> copy;  // nothing when the read failed
    std::vector<int> columns;             // per copied column: its column in the copy
    bool entriesMade = false;             // the entries asked for are in `entries`
    platform::TStrings entries;
    std::vector<std::string> reports;  // values that did not fit, as the cursor words them
    std::optional<std::string> failure;
    // False when the second connection could not be opened, or the copy not begun there: no
    // copy is coming, nothing was read, and `failure` says why. The entries asked for are
    // then in `unmade`, for the caller to make on its own.
    bool begun = true;
    std::optional<Entries> unmade;
  };

  // Starts the worker, which opens the second connection, runs `commandText` there, begins the
  // copy of `columns` (the table's, by name) and reads it; it calls `finished` (on the worker)
  // once the result is complete, just before Done and Wait give it. Every call the worker makes
  // has the engine's deadline.
  static std::unique_ptr<BackgroundCopy> Start(const std::string& connectionString,
                                               const std::string& commandText,
                                               std::vector<std::string> columns, std::string sort,
                                               std::function<void()> finished);
  // Cancels a read under way and waits for the worker to end.
  ~BackgroundCopy();
  BackgroundCopy(const BackgroundCopy&) = delete;
  BackgroundCopy& operator=(const BackgroundCopy&) = delete;

  // Asks for entries; false when the worker is already past the point where it makes them.
  bool AskEntries(Entries entries);
  bool Done() const;
  Arrivals TakeArrivals();
  // Waits for the result, calling `whileWaiting` between short waits; while the worker waits
  // for a database server, `whileWaitingForServer` (as engine::ServerWait::Waiting, with what
  // the worker waits for and how long this wait has lasted) instead: false gives the read up,
  // which then fails with the server call's own message; what it throws ends the wait and
  // gives the read up too. `waitOver` is called when this wait ends, if the server wait was
  // told of it.
  Result& Wait(const std::function<void()>& whileWaiting,
               const std::function<bool(const std::string&, std::chrono::milliseconds)>&
                   whileWaitingForServer = {},
               const std::function<void()>& waitOver = {});

 private:
  class WorkerWait;
  BackgroundCopy() = default;
  void Run(std::string connectionString, std::string commandText, std::function<void()> finished);
  void Begin(const std::string& connectionString, const std::string& commandText);
  void Read(Result& result);
  void HandPage(std::size_t rows, const std::function<engine::Row(std::size_t)>& rowAt, bool again);
  // Queues `entries` (again: in place of every entry queued or handed before), and tells.
  void Arrive(platform::TStrings entries, bool again, bool complete);

  std::unique_ptr<engine::Connection> connection_;
  std::unique_ptr<engine::Recordset> cursor_;
  std::unique_ptr<engine::Recordset::CopyRead> read_;
  std::vector<std::string> columns_;
  std::string sort_;
  Result result_;
  mutable std::mutex lock_;
  std::condition_variable doneSignal_;
  std::optional<Entries> entries_;
  bool entriesDecided_ = false;     // the worker took the entries asked for (or none)
  bool pageSeen_ = false;           // a page of rows was handed
  std::optional<Entries> growing_;  // the entries made page by page, on the worker
  Arrivals arrivals_;               // guarded by lock_
  bool told_ = false;               // `arrived` was called since the last TakeArrivals
  std::function<void()> arrived_;
  std::size_t made_ = 0;  // the rows of the read the entries were made from, on the worker
  bool done_ = false;
  bool reading_ = false;  // the worker is inside a call on its connection
  std::atomic<bool> cancelled_{false};
  // What the worker waits for from a database server right now (empty: nothing), and when it
  // was last told of that wait; guarded by lock_.
  std::string serverWait_;
  std::chrono::steady_clock::time_point serverWaitSeen_;
  std::thread worker_;
};

}  // namespace data
