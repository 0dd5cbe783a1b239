// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/RecordPosition.h"

#include "EngineCall_p.h"
#include "ViewOrder_p.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "engine/Recordset.h"
#include "platform/MainThread.h"

namespace data {
namespace {

// Tells how many rows a query gives and which number a given row bears, over read-only connections
// apart from the query's own. Recount starts a Counter on its own thread, which posts the count
// and the sampled bookmarks to the main thread. NumberOf counts on from the nearest sample, over
// another connection that it opens at first use and keeps until a failure. Until a count has
// arrived NumberOf can still count from the table's start, but not back from its end.
struct Source {
  std::string connectionString;
  std::string commandText;
};

std::optional<Source> SourceOf(const TADOQuery& query) {
  const TADOConnection* connection = query.Connection();
  if (!connection || !connection->Connected()) return std::nullopt;
  // The first Mode key of a connection string is the one in force.
  return Source{"Mode=Read;" + connection->OpenedConnectionString(), query.CommandText()};
}

}  // namespace

// The cursor is declared after the connection, so it is destroyed first.
struct RecordPosition::Engine {
  std::unique_ptr<engine::Connection> connection;
  std::unique_ptr<engine::Recordset> cursor;
};

// One count beside the window, on its own connection and thread.
class RecordPosition::Counter : public std::enable_shared_from_this<RecordPosition::Counter> {
 public:
  explicit Counter(Source source) : source_(std::move(source)) {}

  using Samples = engine::Recordset::RowSamples;
  // The counter must already be held by a shared_ptr, or `self` is empty and the result is
  // dropped. The thread uses a bare `this`, which holds because StopCounting joins it before
  // letting the counter go.
  void Start(std::function<void(Samples)> done) {
    std::weak_ptr<Counter> self = weak_from_this();
    thread_ = std::thread([this, self, done = std::move(done)] { Run(self, done); });
  }

  // The flag and the connection change hands under one lock: either Run sees the flag and returns
  // before storing its connection, or the connection is there to interrupt. The join is outside
  // the lock, because Run takes it again before it ends.
  void Stop() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stopped_ = true;
      if (connection_) connection_->Interrupt();
    }
    if (thread_.joinable()) thread_.join();
  }

  bool Stopped() const { return stopped_; }

 private:
  void Run(const std::weak_ptr<Counter>& self, const std::function<void(Samples)>& done) {
    std::optional<Samples> count;
    try {
      std::unique_ptr<engine::Connection> connection =
          engine::Connection::Open(source_.connectionString);
      {
        const std::lock_guard<std::mutex> hold(lock_);
        if (stopped_) return;
        connection_ = std::move(connection);
      }
      // The cursor lives inside this block, so it is gone before connection_ is reset below.
      std::unique_ptr<engine::Recordset> cursor = connection_->Execute(source_.commandText);
      count = cursor->SampleRows(kSampledEvery, [this] { return stopped_.load(); });
      // Without samples a plain count still gives the total; the bookmarks then stay empty.
      if (!count && !stopped_) {
        if (const std::optional<std::uint64_t> counted = cursor->CountRows()) {
          count.emplace();
          count->count = *counted;
        }
      }
    } catch (const std::exception&) {
      count.reset();  // an interrupted or failed count leaves the count unknown
    }
    {
      // Dropped under the lock, so that Stop cannot interrupt a connection while it is being
      // destroyed.
      const std::lock_guard<std::mutex> hold(lock_);
      connection_.reset();
    }
    if (!count) return;
    platform::PostToMainThread([self, done, value = std::move(*count)] {
      const std::shared_ptr<Counter> alive = self.lock();
      // `done` points into the RecordPosition, whose destructor stops the counter; this check
      // keeps a result already posted from reaching it afterwards.
      if (alive && !alive->stopped_) done(value);
    });
  }

  Source source_;
  std::mutex lock_;
  std::atomic<bool> stopped_ = false;
  std::unique_ptr<engine::Connection> connection_;
  std::thread thread_;
};

RecordPosition::RecordPosition(TADOQuery& query) : query_(query) {}

RecordPosition::~RecordPosition() {
  StopCounting();
}

void RecordPosition::StopCounting() {
  if (counter_) counter_->Stop();
  counter_.reset();
}

void RecordPosition::Recount(std::function<void()> counted) {
  StopCounting();
  // The old figures go first, so Count gives nothing until the new count arrives, or for good when
  // none can be started.
  count_.reset();
  samples_.clear();
  // A table that cannot count is not asked: no connection is opened for it.
  if (!query_.CanNumberRows()) return;
  const std::optional<Source> source = SourceOf(query_);
  if (!source) return;
  counter_ = std::make_shared<Counter>(*source);
  counter_->Start([this, counted = std::move(counted)](engine::Recordset::RowSamples samples) {
    count_ = samples.count;
    samples_ = std::move(samples.bookmarks);
    sampledEvery_ = samples.every;
    if (counted) counted();
  });
}

bool RecordPosition::CanCount() const {
  return query_.CanNumberRows();
}

std::optional<std::uint64_t> RecordPosition::Count() const {
  return count_;
}

std::optional<std::uint64_t> RecordPosition::NumberOf(TBookmark bookmark) {
  if (!query_.CanNumberRows()) return std::nullopt;
  try {
    if (!engine_) {
      const std::optional<Source> source = SourceOf(query_);
      if (!source) return std::nullopt;
      auto opened = std::make_unique<Engine>();
      opened->connection = engine::Connection::Open(source->connectionString);
      opened->cursor = opened->connection->Execute(source->commandText);
      // Stored only once both the open and the command succeeded, so a throw leaves no half-built
      // engine.
      engine_ = std::move(opened);
    }
    engine::Recordset& cursor = *engine_->cursor;
    const std::optional<std::uint64_t> count = count_;
    return query_.NumberInView(bookmark, [&](TBookmark at) -> std::optional<std::uint64_t> {
      // From the last sampled row at or before `at`: at most one stretch between samples.
      const auto next = std::upper_bound(samples_.begin(), samples_.end(), at);
      if (next != samples_.begin()) {
        // With samples every 100 rows, a row 7 past the third sample has index 2 and gives 2 * 100
        // + 7 = 207 rows before it.
        const auto index = static_cast<std::uint64_t>(next - samples_.begin() - 1);
        if (const auto within = cursor.RowsBetween(*(next - 1), at, kCountedStretch))
          return index * sampledEvery_ + *within;
      }
      if (const auto before = cursor.RowsBefore(at, kCountedStretch)) return before;
      if (!count) return std::nullopt;
      const std::optional<std::uint64_t> from = cursor.RowsFrom(at, kCountedStretch);
      // The count may be older than the table; a larger `from` would wrap the unsigned
      // subtraction. With 1000 counted and 30 rows from `at` on, 970 come before it.
      if (!from || *from > *count) return std::nullopt;
      return *count - *from;
    });
  } catch (const std::exception&) {
    // A connection the server dropped connects again at the next read; until then the
    // number is not known.
    engine_.reset();
    return std::nullopt;
  }
}

bool TDataSet::CanNumberRows() const {
  return cursor_ && cursor_->CanCount();
}

std::optional<std::uint64_t> TDataSet::NumberInView(
    TBookmark bookmark,
    const std::function<std::optional<std::uint64_t>(TBookmark)>& rowsBefore) const {
  return order_->NumberOf(bookmark, rowsBefore);
}

}  // namespace data
