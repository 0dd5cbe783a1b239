// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/SaleFinder.h"

#include "EngineCall_p.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

namespace data {
namespace {

// The first Mode key of a connection string is the one in force.
std::string ReadOnlyConnectionString(const std::string& connectionString) {
  return "Mode=Read;" + connectionString;
}

// A missing name throws instead of giving an index: Find raises it as EOleException through
// CallEngine, while a worker reports it in outcome.error.
std::size_t ColumnNamed(const engine::Recordset& cursor, const std::string& name) {
  const std::vector<engine::ColumnInfo>& columns = cursor.Columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (platform::CompareText(columns[i].name, name) == 0) return i;
  throw engine::Error("The column '" + name + "' cannot be found");
}

struct Source {
  std::string connectionString;
  std::string commandText;
};

Source SourceOf(const TADOQuery& query) {
  const TADOConnection* connection = query.Connection();
  if (!connection || !connection->Connected()) throw platform::EOleException("Connection closed");
  return {ReadOnlyConnectionString(connection->OpenedConnectionString()), query.CommandText()};
}

// Previous goes backward, the other directions forward, and only FromCurrent may answer with the
// current row itself. Without a current row `from` stays empty and the search covers the whole
// table.
engine::Recordset::PrefixSearch SearchFor(std::size_t column, const std::string& text,
                                          std::optional<TBookmark> current,
                                          SaleFinder::Direction direction) {
  engine::Recordset::PrefixSearch search;
  search.column = column;
  search.prefix = text;
  search.from = current;
  search.forward = direction != SaleFinder::Direction::Previous;
  search.inclusive = direction == SaleFinder::Direction::FromCurrent;
  return search;
}

// The search past the table's end: from its start (or end, going back) to where the first
// leg began.
engine::Recordset::PrefixSearch Wrapped(engine::Recordset::PrefixSearch search) {
  search.from.reset();
  search.inclusive = false;
  return search;
}

}  // namespace

// What the indexed searches on the caller's thread use, kept from one Find to the next. The cursor
// is destroyed before the connection it was made from.
struct SaleFinder::Engine {
  std::unique_ptr<engine::Connection> connection;
  std::unique_ptr<engine::Recordset> cursor;
  std::size_t column = 0;
};

// One search beside the window: its own connection, opened and read on its own thread.
class SaleFinder::Worker : public std::enable_shared_from_this<SaleFinder::Worker> {
 public:
  Worker(Source source, std::string fieldName, engine::Recordset::PrefixSearch search)
      : source_(std::move(source)), fieldName_(std::move(fieldName)), search_(std::move(search)) {}

  // The worker must already be held by a shared_ptr, since everything posted reaches it through
  // `self`. The thread's bare `this` stays valid because SaleFinder::Cancel joins before it
  // releases the worker.
  void Start(Done done, Progress progress) {
    std::weak_ptr<Worker> self = weak_from_this();
    thread_ = std::thread([this, self, done = std::move(done), progress = std::move(progress)] {
      Run(self, done, progress);
    });
  }

  // Under the lock, Run either finds cancelled_ set and never stores its connection, or has stored
  // one that can be interrupted. Joining with the lock held would deadlock, as Run locks once more
  // on its way out.
  void Cancel() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      cancelled_ = true;
      if (connection_) connection_->Interrupt();
    }
    if (thread_.joinable()) thread_.join();
  }

  bool Over() const { return over_; }
  bool Cancelled() const { return cancelled_; }

 private:
  void Run(const std::weak_ptr<Worker>& self, const Done& done, const Progress& progress) {
    Outcome outcome;
    try {
      std::unique_ptr<engine::Connection> connection =
          engine::Connection::Open(source_.connectionString);
      {
        const std::lock_guard<std::mutex> hold(lock_);
        if (cancelled_) return;
        connection_ = std::move(connection);
      }
      std::unique_ptr<engine::Recordset> cursor = connection_->Execute(source_.commandText);
      // The index in search_ came from another cursor, so the column is looked up again on this
      // one.
      search_.column = ColumnNamed(*cursor, fieldName_);
      // The progress is the share of the table's bookmarks passed, which a table whose rows
      // were numbered in order of entry gives well enough.
      const std::vector<engine::Row> first = cursor->First(1);
      const std::vector<engine::Row> last = cursor->Last(1);
      const TBookmark low = first.empty() ? 0 : first.front().bookmark;
      const TBookmark high = last.empty() ? 0 : last.front().bookmark;
      const TBookmark start = search_.from.value_or(search_.forward ? low : high);
      const auto tell = [&](TBookmark reached, bool secondLeg) {
        // Throwing from the report is what ends a FindPrefix under way; the catch below sees
        // cancelled_ and returns without posting an outcome.
        if (cancelled_) throw engine::Error("The find was cancelled");
        if (!progress) return;
        // At least 1, so that an empty table or a single row does not divide by zero.
        const double span = static_cast<double>(std::max<TBookmark>(high - low, 1));
        double passed = search_.forward ? static_cast<double>(reached - start)
                                        : static_cast<double>(start - reached);
        // The second leg adds to the whole first one. Going forward with bookmarks 1 to 101 from
        // 61, reaching 81 is 20 percent; after the wrap, reaching 21 is 40 + 20 = 60 percent.
        if (secondLeg)
          passed = (search_.forward ? static_cast<double>(high - start + reached - low)
                                    : static_cast<double>(start - low + high - reached));
        // Held at 99, so the end of the search is told by `done` alone.
        const int percent = std::clamp(static_cast<int>(100.0 * passed / span), 0, 99);
        platform::PostToMainThread([self, progress, percent] {
          const std::shared_ptr<Worker> alive = self.lock();
          if (alive && !alive->cancelled_) progress(percent);
        });
      };
      outcome.found = cursor->FindPrefix(search_, [&](TBookmark reached) { tell(reached, false); });
      // A search without a starting row has already covered the whole table, so only one that
      // began at a row goes round.
      if (!outcome.found && search_.from) {
        outcome.found =
            cursor->FindPrefix(Wrapped(search_), [&](TBookmark reached) { tell(reached, true); });
        outcome.wrapped = outcome.found.has_value();
      }
    } catch (const std::exception& error) {
      // An interrupted call also lands here; after a cancel it is no error to report.
      if (cancelled_) return;
      outcome.error = error.what();
    }
    {
      const std::lock_guard<std::mutex> hold(lock_);
      connection_.reset();
    }
    platform::PostToMainThread([self, done, outcome] {
      const std::shared_ptr<Worker> alive = self.lock();
      if (!alive || alive->cancelled_) return;
      // Set before `done`, so that Searching is already false inside it. `alive` keeps the worker
      // in being even if `done` starts another Find, which drops worker_.
      alive->over_ = true;
      done(outcome);
    });
  }

  Source source_;
  std::string fieldName_;
  engine::Recordset::PrefixSearch search_;
  std::mutex lock_;
  std::atomic<bool> cancelled_ = false;
  std::unique_ptr<engine::Connection> connection_;
  std::thread thread_;
  bool over_ = false;  // main thread only
};

SaleFinder::SaleFinder(TADOQuery& query, std::string fieldName)
    : query_(query), fieldName_(std::move(fieldName)) {}

SaleFinder::~SaleFinder() {
  Cancel();
}

// Once the worker is released, what it had posted finds its weak pointer expired and does nothing.
void SaleFinder::Cancel() {
  if (worker_) worker_->Cancel();
  worker_.reset();
}

bool SaleFinder::Searching() const {
  return worker_ && !worker_->Over();
}

void SaleFinder::OpenIndexConnection() {
  if (engine_) return;
  const Source source = SourceOf(query_);
  auto opened = std::make_unique<Engine>();
  CallEngine([&] {
    opened->connection =
        engine::Connection::Open(source.connectionString, {}, MainThreadServerWait());
    opened->cursor = opened->connection->Execute(source.commandText);
    opened->column = ColumnNamed(*opened->cursor, fieldName_);
  });
  // Reached only when the connection, command and column all succeeded; otherwise engine_ stays
  // empty and the next Find tries again.
  engine_ = std::move(opened);
}

// Returns the outcome at once when the index can answer, and `done` is then not called. Otherwise
// returns nothing and a worker calls `done` later on the main thread, unless cancelled. A failure
// to open the index connection is thrown to the caller, and does not start a worker.
std::optional<SaleFinder::Outcome> SaleFinder::Find(const std::string& text,
                                                    std::optional<TBookmark> current,
                                                    Direction direction, Done done,
                                                    Progress progress) {
  Cancel();
  OpenIndexConnection();
  const engine::Recordset::PrefixSearch search =
      SearchFor(engine_->column, text, current, direction);
  std::optional<Outcome> answer;
  try {
    // Two levels of optional: an empty outer one leaves `answer` unset and leads to the worker,
    // while an empty inner one is an answer, that no row matches.
    if (const auto found = engine_->cursor->FindPrefixIndexed(search)) {
      Outcome outcome;
      outcome.found = *found;
      if (!outcome.found && search.from) {
        const auto again = engine_->cursor->FindPrefixIndexed(Wrapped(search));
        // If the index cannot answer the wrapped leg, the first leg's answer is dropped too and
        // the worker searches both.
        if (again) {
          outcome.found = *again;
          outcome.wrapped = outcome.found.has_value();
          answer = outcome;
        }
      } else {
        answer = outcome;
      }
    }
  } catch (const engine::Error&) {
    // A connection the server dropped connects again at the next search; this one is
    // searched beside the window.
    engine_.reset();
  }
  lastIndexed_ = answer.has_value();
  if (answer) return answer;
  worker_ = std::make_shared<Worker>(SourceOf(query_), fieldName_, search);
  worker_->Start(std::move(done), std::move(progress));
  return std::nullopt;
}

}  // namespace data
