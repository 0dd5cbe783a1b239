#include "data/BackgroundCopy_p.h"

#include <chrono>
#include <exception>
#include <utility>

#include "data/TField.h"
#include "engine/TextFold.h"

namespace data {
namespace {

// A connection string that asks for reading only: the first Mode key is the one in force.
std::string ReadOnlyConnectionString(const std::string& connectionString) {
  return "Mode=Read;" + connectionString;
}

int ColumnNamed(const std::vector<engine::ColumnInfo>& columns, const std::string& name) {
  const std::string folded = engine::FoldText(name);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (engine::FoldText(columns[i].name) == folded) return static_cast<int>(i);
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

BackgroundCopy::BackgroundCopy(Request request, std::function<void()> finished)
    : request_(std::move(request)) {
  worker_ = std::thread([this, finished = std::move(finished)]() mutable {
    Run(std::move(finished));
  });
}

BackgroundCopy::~BackgroundCopy() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    if (reading_) reading_->Interrupt();
  }
  worker_.join();
}

bool BackgroundCopy::Done() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return done_;
}

BackgroundCopy::Result& BackgroundCopy::Wait(const std::function<void()>& whileWaiting) {
  std::unique_lock<std::mutex> hold(lock_);
  while (!done_) {
    if (doneSignal_.wait_for(hold, std::chrono::milliseconds(20), [this] { return done_; }))
      break;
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
    result.failure = error.what();
  }
  {
    const std::lock_guard<std::mutex> hold(lock_);
    reading_ = nullptr;
    result_ = std::move(result);
    done_ = true;
  }
  doneSignal_.notify_all();
  if (!cancelled_ && finished) finished();
}

void BackgroundCopy::Read(Result& result) {
  std::unique_ptr<engine::Connection> connection =
      engine::Connection::Open(ReadOnlyConnectionString(request_.connectionString));
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (cancelled_) return;
    reading_ = connection.get();
  }
  // The connection is left (and closed) on this thread, never while the main thread may be
  // interrupting it.
  struct Leave {
    BackgroundCopy& copy;
    ~Leave() {
      const std::lock_guard<std::mutex> hold(copy.lock_);
      copy.reading_ = nullptr;
    }
  };
  std::unique_ptr<engine::Recordset> cursor;
  std::unique_ptr<engine::Clone> copy;
  {
    const Leave leave{*this};
    cursor = connection->Execute(request_.commandText);
    std::vector<std::size_t> wanted;
    for (const std::string& name : request_.columns) {
      const int column = ColumnNamed(cursor->Columns(), name);
      if (column < 0) throw engine::Error("The column '" + name + "' cannot be found");
      wanted.push_back(static_cast<std::size_t>(column));
    }
    copy = cursor->CopyColumns(wanted);
  }
  result.reports = cursor->TakeValueReports();
  for (const std::string& name : request_.columns)
    result.columns.push_back(ColumnNamed(copy->Columns(), name));
  if (request_.entriesFrom && request_.makeEntries) {
    copy->SetSort("");
    const std::size_t count = copy->RowCount();
    std::size_t position = FirstFrom(*copy, *request_.entriesFrom);
    result.entries.Reserve(count - position, (count - position) * 24);
    std::vector<std::string> texts(request_.entryColumns.size());
    for (; position < count && !cancelled_; ++position) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const int column = result.columns[request_.entryColumns[i]];
        texts[i] = TField::TextOf(copy->ValueAt(position, static_cast<std::size_t>(column)));
      }
      request_.makeEntries(texts, result.entries);
    }
  }
  if (!request_.sort.empty() && !cancelled_) copy->SetSort(request_.sort);
  result.copy = std::move(copy);
}

}  // namespace data
