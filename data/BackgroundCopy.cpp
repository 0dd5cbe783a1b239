// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BackgroundCopy_p.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "data/BackgroundRead.h"
#include "data/TField.h"
#include "platform/Text.h"

namespace data {
namespace {

// A connection string that asks for reading only: the first Mode key is the one in force.
std::string ReadOnlyConnectionString(const std::string& connectionString) {
  return "Mode=Read;" + connectionString;
}

// Matches with case folded and returns the first such column, or -1. Start turns -1 into an error,
// whereas Read keeps it and gives such a column empty texts.
int ColumnNamed(const std::vector<engine::ColumnInfo>& columns, const std::string& name) {
  const std::string folded = platform::FoldCase(name);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (platform::FoldCase(columns[i].name) == folded) return static_cast<int>(i);
  return -1;
}

// The first position, in bookmark order, whose bookmark is at least `from`.
std::size_t FirstFrom(const engine::Clone& copy, engine::Bookmark from) {
  // Binary search, so the copy must be in bookmark order. With bookmarks 2, 5, 9 and `from` 5,
  // middle 1 lowers high to 1, then middle 0 raises low to 1, the answer. If every bookmark is
  // smaller the result is RowCount(), and no entry is made.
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

std::mutex pageHookLock;
std::function<void(std::size_t)>& PageHook() {
  static std::function<void(std::size_t)> hook;
  return hook;
}

}  // namespace

void SetBackgroundPageHook(std::function<void(std::size_t rows)> hook) {
  const std::lock_guard<std::mutex> hold(pageHookLock);
  PageHook() = std::move(hook);
}

// What the worker's calls tell of their waits for a server: noted for the main thread (which
// then shows that it waits, should it wait for the result meanwhile), and a read cancelled
// gives the call up at once, connecting included.
class BackgroundCopy::WorkerWait : public engine::ServerWait {
 public:
  explicit WorkerWait(BackgroundCopy& copy) : copy_(copy) {}
  bool Waiting(const std::string& what, std::chrono::milliseconds /*waited*/) override {
    const std::lock_guard<std::mutex> hold(copy_.lock_);
    copy_.serverWait_ = what;
    copy_.serverWaitSeen_ = std::chrono::steady_clock::now();
    return !copy_.cancelled_;
  }
  void Over() override {
    const std::lock_guard<std::mutex> hold(copy_.lock_);
    copy_.serverWait_.clear();
  }

 private:
  BackgroundCopy& copy_;
};

std::unique_ptr<BackgroundCopy> BackgroundCopy::Start(const std::string& connectionString,
                                                      const std::string& commandText,
                                                      std::vector<std::string> columns,
                                                      std::string sort,
                                                      std::function<void()> finished) {
  std::unique_ptr<BackgroundCopy> copy(new BackgroundCopy);
  copy->columns_ = std::move(columns);
  copy->sort_ = std::move(sort);
  copy->reading_ = true;
  BackgroundCopy* self = copy.get();
  copy->worker_ =
      std::thread([self, connectionString, commandText, finished = std::move(finished)]() mutable {
        self->Run(std::move(connectionString), std::move(commandText), std::move(finished));
      });
  return copy;
}

void BackgroundCopy::Begin(const std::string& connectionString, const std::string& commandText) {
  // Opened here, on the worker: connecting to a server (a new server process, its settings,
  // the tables' shapes) would otherwise hold up the first screen.
  std::unique_ptr<engine::Connection> connection = engine::Connection::Open(
      ReadOnlyConnectionString(connectionString), {}, std::make_shared<WorkerWait>(*this));
  {
    const std::lock_guard<std::mutex> hold(lock_);
    connection_ = std::move(connection);
  }
  if (cancelled_) throw engine::Error("The read of the products was cancelled");
  cursor_ = connection_->Execute(commandText);
  std::vector<std::size_t> wanted;
  for (const std::string& name : columns_) {
    const int column = ColumnNamed(cursor_->Columns(), name);
    if (column < 0) throw engine::Error("The column '" + name + "' cannot be found");
    wanted.push_back(static_cast<std::size_t>(column));
  }
  read_ = cursor_->BeginCopy(wanted);
}

BackgroundCopy::~BackgroundCopy() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    if (reading_ && connection_) connection_->Interrupt();
  }
  worker_.join();
}

bool BackgroundCopy::AskEntries(Entries entries) {
  const std::lock_guard<std::mutex> hold(lock_);
  // Test and store share one lock, so an accepted request is there when Read takes it. Acceptance
  // does not promise entries: a failed read leaves entriesMade false.
  if (entriesDecided_) return false;
  entries_ = std::move(entries);
  return true;
}

BackgroundCopy::Arrivals BackgroundCopy::TakeArrivals() {
  const std::lock_guard<std::mutex> hold(lock_);
  Arrivals taken = std::move(arrivals_);
  arrivals_ = Arrivals{};
  // Once complete, every later take says so too.
  arrivals_.complete = taken.complete;
  told_ = false;
  return taken;
}

void BackgroundCopy::Arrive(platform::TStrings entries, bool again, bool complete) {
  std::function<void()> tell;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (again) {
      arrivals_.entries.Clear();
      arrivals_.again = true;
    }
    arrivals_.entries.Append(std::move(entries));
    arrivals_.complete = arrivals_.complete || complete;
    if (!told_) {
      told_ = true;
      tell = arrived_;
    }
  }
  if (tell) tell();
}

void BackgroundCopy::HandPage(std::size_t rows,
                              const std::function<engine::Row(std::size_t)>& rowAt, bool again) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Entries asked for while the copy is read are made page by page from then on, the rows
    // read before included.
    if (!entriesDecided_ && entries_) {
      growing_ = std::move(entries_);
      entries_.reset();
      entriesDecided_ = true;
      arrived_ = growing_->arrived;
    }
  }
  if (again) made_ = 0;
  std::function<void(std::size_t)> hook;
  {
    const std::lock_guard<std::mutex> hold(pageHookLock);
    hook = PageHook();
  }
  if (growing_ && !cancelled_) {
    const bool first = made_ == 0;
    platform::TStrings made;
    std::vector<std::string> texts(growing_->columns.size());
    for (; made_ < rows; ++made_) {
      const engine::Row row = rowAt(made_);
      if (row.bookmark < growing_->from) continue;
      for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = TField::TextOf(row.values.at(growing_->columns[i]));
      growing_->makeEntries(texts, made);
    }
    // The list's text is one block: its size is foreseen from the first entries and the rows
    // the table holds, so that it is not copied to a larger block again and again while it
    // grows (the first batch's block becomes the list's).
    const std::size_t count = made.Count();
    const std::size_t expected = first && count > 0 ? read_->RowsExpected() : 0;
    if (expected > rows) {
      const std::size_t more = expected - rows;
      made.Reserve(more, more * (made.TextBytes() / count + 1) * 9 / 8);
    }
    Arrive(std::move(made), again, false);
  }
  if (hook) hook(rows);
}

bool BackgroundCopy::Done() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return done_;
}

BackgroundCopy::Result& BackgroundCopy::Wait(
    const std::function<void()>& whileWaiting,
    const std::function<bool(const std::string&, std::chrono::milliseconds)>& whileWaitingForServer,
    const std::function<void()>& waitOver) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  std::unique_lock<std::mutex> hold(lock_);
  try {
    while (!done_) {
      if (doneSignal_.wait_for(hold, std::chrono::milliseconds(20), [this] { return done_; }))
        break;
      const auto now = std::chrono::steady_clock::now();
      // The worker's wait is told every few milliseconds while it lasts.
      const std::string server =
          now - serverWaitSeen_ < std::chrono::milliseconds(200) ? serverWait_ : std::string();
      hold.unlock();
      if (!server.empty() && whileWaitingForServer) {
        told = true;
        if (!whileWaitingForServer(
                server, std::chrono::duration_cast<std::chrono::milliseconds>(now - start)))
          cancelled_ = true;
      } else if (whileWaiting) {
        whileWaiting();
      }
      hold.lock();
    }
  } catch (...) {
    if (!hold.owns_lock()) hold.lock();
    cancelled_ = true;
    if (reading_ && connection_) connection_->Interrupt();
    hold.unlock();
    if (told && waitOver) waitOver();
    throw;
  }
  hold.unlock();
  if (told && waitOver) waitOver();
  return result_;
}

void BackgroundCopy::Run(std::string connectionString, std::string commandText,
                         std::function<void()> finished) {
  Result result;
  try {
    Begin(connectionString, commandText);
  } catch (const std::exception& error) {
    result.begun = false;
    result.failure = error.what();
  }
  try {
    if (result.begun) Read(result);
  } catch (const std::exception& error) {
    result.copy.reset();
    result.entries.Clear();
    result.entriesMade = false;
    result.failure = error.what();
    // A read that failed gives no entries, not even those handed so far.
    Arrive({}, true, true);
  }
  {
    // The connection is closed here, on the worker, and never while it is interrupted.
    const std::lock_guard<std::mutex> hold(lock_);
    reading_ = false;
    entriesDecided_ = true;
    if (!result.begun) {
      result.unmade = std::move(entries_);
      arrivals_.unmade = result.unmade;
      arrivals_.complete = true;
      if (result.unmade) arrived_ = result.unmade->arrived;
    }
  }
  if (!result.begun && arrived_ && !cancelled_) arrived_();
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
  read_->HandPages([this](std::size_t rows, const std::function<engine::Row(std::size_t)>& rowAt,
                          bool again) { HandPage(rows, rowAt, again); });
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
    if (entries) arrived_ = entries->arrived;
  }
  // Entries made page by page are all made once the read is done.
  if (growing_) Arrive({}, false, true);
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
    Arrive(std::move(result.entries), false, true);
    result.entries.Clear();
  }
  if (!sort_.empty() && !cancelled_) copy->SetSort(sort_, stopWhenCancelled);
  result.copy = std::move(copy);
}

}  // namespace data
