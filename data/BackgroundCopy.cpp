// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BackgroundCopy_p.h"

#include "EngineCall_p.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "data/TField.h"
#include "platform/Text.h"

namespace data {
namespace {

// A connection string that asks for reading only: the first Mode key is the one in force.
std::string ReadOnlyConnectionString(const std::string& connectionString) {
  return "Mode=Read;" + connectionString;
}

int ColumnNamed(const std::vector<engine::ColumnInfo>& columns, const std::string& name) {
  const std::string folded = platform::FoldCase(name);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (platform::FoldCase(columns[i].name) == folded) return static_cast<int>(i);
  return -1;
}

// The first position, in bookmark order, whose bookmark is at least `from`.
std::size_t FirstFrom(const engine::Clone& copy, engine::Bookmark from) {
  std::size_t low = 0;
  std::size_t high = copy.RowCount();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (copy.RowAt(middle).bookmark < from)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

}  // namespace

std::unique_ptr<BackgroundCopy> BackgroundCopy::Start(const std::string& connectionString,
                                                      const std::string& commandText,
                                                      std::vector<std::string> columns,
                                                      std::string sort,
                                                      std::function<void()> finished) {
  std::unique_ptr<BackgroundCopy> copy(new BackgroundCopy);
  // Opened on the main thread, which keeps painting while a server is connected to; the
  // worker's own calls tell nobody (they have their deadline, and Interrupt ends them).
  copy->connection_ = engine::Connection::Open(ReadOnlyConnectionString(connectionString), {},
                                               MainThreadServerWait());
  copy->connection_->SetServerWait(nullptr);
  copy->cursor_ = copy->connection_->Execute(commandText);
  std::vector<std::size_t> wanted;
  for (const std::string& name : columns) {
    const int column = ColumnNamed(copy->cursor_->Columns(), name);
    if (column < 0) throw engine::Error("The column '" + name + "' cannot be found");
    wanted.push_back(static_cast<std::size_t>(column));
  }
  copy->read_ = copy->cursor_->BeginCopy(wanted);
  copy->columns_ = std::move(columns);
  copy->sort_ = std::move(sort);
  copy->reading_ = true;
  BackgroundCopy* self = copy.get();
  copy->worker_ = std::thread(
      [self, finished = std::move(finished)]() mutable { self->Run(std::move(finished)); });
  return copy;
}

BackgroundCopy::~BackgroundCopy() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    if (reading_ && connection_) connection_->Interrupt();
  }
  // A copy whose beginning failed never started its worker.
  if (worker_.joinable()) worker_.join();
}

bool BackgroundCopy::AskEntries(Entries entries) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (entriesDecided_) return false;
  entries_ = std::move(entries);
  return true;
}

bool BackgroundCopy::Done() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return done_;
}

BackgroundCopy::Result& BackgroundCopy::Wait(const std::function<void()>& whileWaiting) {
  std::unique_lock<std::mutex> hold(lock_);
  while (!done_) {
    if (doneSignal_.wait_for(hold, std::chrono::milliseconds(20), [this] { return done_; })) break;
    if (whileWaiting) {
      hold.unlock();
      whileWaiting();
      hold.lock();
    }
  }
  return result_;
}

void BackgroundCopy::Run(std::function<void()> finished) {
  Result result;
  try {
    Read(result);
  } catch (const std::exception& error) {
    result.copy.reset();
    result.entries.Clear();
    result.entriesMade = false;
    result.failure = error.what();
  }
  {
    // The connection is closed here, on the worker, and never while it is interrupted.
    const std::lock_guard<std::mutex> hold(lock_);
    reading_ = false;
    entriesDecided_ = true;
  }
  read_.reset();
  cursor_.reset();
  connection_.reset();
  // Told before the result is given, so that whoever waits for the result finds the news of it
  // already handed on (its work runs after the wait, never lost to it).
  if (!cancelled_ && finished) finished();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    result_ = std::move(result);
    done_ = true;
  }
  doneSignal_.notify_all();
}

void BackgroundCopy::Read(Result& result) {
  // A read cancelled between two of its short reads ends there, as one interrupted would, and
  // so does the sort between two of its steps.
  const auto stopWhenCancelled = [this] {
    if (cancelled_) throw engine::Error("The read of the products was cancelled");
  };
  std::unique_ptr<engine::Clone> copy = read_->Finish(stopWhenCancelled);
  result.reports = cursor_->TakeValueReports();
  for (const std::string& name : columns_)
    result.columns.push_back(ColumnNamed(copy->Columns(), name));
  std::optional<Entries> entries;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    reading_ = false;
    entriesDecided_ = true;
    entries = std::move(entries_);
  }
  if (entries && !cancelled_) {
    copy->SetSort("");
    const std::size_t count = copy->RowCount();
    std::size_t position = FirstFrom(*copy, entries->from);
    std::vector<std::string> texts(entries->columns.size());
    // The list's text is one block: its size is foreseen from the first entries, so that it
    // is not copied to a larger block again and again while it grows.
    constexpr std::size_t kSample = 1024;
    const std::size_t sampleEnd = std::min(count, position + kSample);
    result.entries.Reserve(count - position, 0);
    for (; position < count && !cancelled_; ++position) {
      if (position == sampleEnd) {
        const std::size_t sampled = result.entries.Count();
        const std::size_t bytes = result.entries.TextBytes();
        if (sampled > 0)
          result.entries.Reserve(0, (count - position) * (bytes / sampled + 1) * 9 / 8);
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const int column = result.columns[entries->columns[i]];
        texts[i] = column < 0
                       ? std::string()
                       : TField::TextOf(copy->ValueAt(position, static_cast<std::size_t>(column)));
      }
      entries->makeEntries(texts, result.entries);
    }
    result.entriesMade = true;
  }
  if (!sort_.empty() && !cancelled_) copy->SetSort(sort_, stopWhenCancelled);
  result.copy = std::move(copy);
}

}  // namespace data
