// A lookup dataset's copy of its table read by a worker thread (private to data/).
//
// The worker opens its own read-only connection through the dataset's connection string, so
// it works for every provider, runs the dataset's command there and copies the columns asked
// for in one read: the copy is one state of the file, whatever another program writes
// meanwhile. From the same rows it makes list entries (the pick list's), one per row from a
// given row on, and sorts the copy in the lookups' ordering, so that the main thread only
// takes the finished result. The worker touches nothing of the program but its request and
// its result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Connection.h"
#include "engine/Recordset.h"
#include "data/TDataSet.h"
#include "platform/TStrings.h"

namespace data {

class BackgroundCopy {
 public:
  struct Request {
    std::string connectionString;
    std::string commandText;
    std::vector<std::string> columns;  // the table's columns to copy, by name
    std::string sort;                  // the copy's ordering once read ("" bookmark order)
    // Entries: made from the rows whose bookmark is at least `entriesFrom` (none when
    // nothing), from the texts of `entryColumns` (indexes into `columns`).
    std::optional<engine::Bookmark> entriesFrom;
    std::vector<std::size_t> entryColumns;
    EntryMaker makeEntries;
  };
  struct Result {
    std::unique_ptr<engine::Clone> copy;  // nothing when the read failed
    std::vector<int> columns;             // per requested column: its column in the copy
    platform::TStrings entries;
    std::vector<std::string> reports;  // values that did not fit, as the cursor words them
    std::optional<std::string> failure;
  };

  // Starts the worker; `finished` is called on it once the result is complete (not when the
  // copy is cancelled).
  BackgroundCopy(Request request, std::function<void()> finished);
  // Cancels a read under way and waits for the worker to end.
  ~BackgroundCopy();
  BackgroundCopy(const BackgroundCopy&) = delete;
  BackgroundCopy& operator=(const BackgroundCopy&) = delete;

  bool Done() const;
  // Waits for the result, calling `whileWaiting` between short waits.
  Result& Wait(const std::function<void()>& whileWaiting);

 private:
  void Run(std::function<void()> finished);
  void Read(Result& result);

  Request request_;
  Result result_;
  mutable std::mutex lock_;
  std::condition_variable doneSignal_;
  bool done_ = false;
  std::atomic<bool> cancelled_{false};
  engine::Connection* reading_ = nullptr;  // the worker's connection while it reads
  std::thread worker_;
};

}  // namespace data
