#include "Sqlite_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <thread>

namespace engine::sqlite {
namespace {

constexpr int kDefaultBusyMilliseconds = 5000;
// A wait sleeps this long between two looks at the lock (and two calls of the hook): short
// enough that a window painted from the hook stays smooth.
constexpr std::chrono::milliseconds kBusyStep{10};

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// "file:<path>?immutable=1", the path's bytes other than letters, digits and "/-._~" written
// as %XX.
std::string AsItStandsUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

std::string DescribeFailure(int rc, std::string_view detail, const std::string& path,
                            Purpose purpose, int systemError) {
  const std::string file = "the database file " + Quoted(path);
  const std::string cleanDetail = CleanDescription(detail);
  const char* unsaved = purpose == Purpose::Write ? "; nothing was saved" : "";
  // SQLite reports a full disk as SQLITE_FULL only where it writes pages. Growing the
  // shared-memory index of a write-ahead log fails as SQLITE_IOERR_SHMSIZE, whose cause is
  // the disk having no room for the index's next part; inside a commit SQLite keeps no
  // system error to say so. Recovering a log left behind fails as an I/O error whose system
  // error says the disk is full.
  if (rc == SQLITE_IOERR_SHMSIZE ||
      ((rc & 0xff) == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT)))
    rc = SQLITE_FULL;
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "The database file " + Quoted(path) + " is locked by another program" + unsaved +
             ". Try again when the other program has finished";
    case SQLITE_CORRUPT:
      return "The database file " + Quoted(path) + " is damaged (" + cleanDetail + ")" + unsaved;
    case SQLITE_NOTADB:
      return Quoted(path) + " is not a database file";
    case SQLITE_READONLY:
      return "The database file " + Quoted(path) + " can only be read" + unsaved;
    case SQLITE_FULL:
      return "The disk holding " + file + " is full" + unsaved;
    case SQLITE_IOERR:
      return "Could not read or write " + file + " (" + cleanDetail + ")" + unsaved;
    case SQLITE_CANTOPEN:
      return "Could not open " + file + " (" + cleanDetail + ")";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "Permission denied for " + file + unsaved;
    case SQLITE_NOMEM:
      return "Not enough memory to use " + file + unsaved;
    case SQLITE_CONSTRAINT:
      return cleanDetail.empty() ? "SQLite error " + std::to_string(rc) : cleanDetail;
    default: {
      const std::string described =
          cleanDetail.empty() ? "SQLite error " + std::to_string(rc) : cleanDetail;
      // A save can fail on what the file declares (a collation this program does not have,
      // a trigger naming a missing table): say which file, and that nothing was saved.
      if (purpose != Purpose::Write) return described;
      return "Could not save to " + file + " (" + described + ")" + unsaved;
    }
  }
}

void Database::Closer::operator()(sqlite3* handle) const {
  sqlite3_close_v2(handle);
}

Database::Database(const std::string& path, bool readOnly, bool asItStands)
    : path_(path), readOnly_(readOnly) {
  sqlite3* handle = nullptr;
  // A connection is used by one thread at a time (the program's one thread), so SQLite need
  // not take its lock around every call: reading a column costs a third of what it would.
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                    SQLITE_OPEN_NOMUTEX | (asItStands ? SQLITE_OPEN_URI : 0);
  // A name starting with "file:" could be read as a URI (with options such as mode=rwc); a
  // path that starts with a folder never is.
  const std::string relative = path.starts_with('/') ? path : "./" + path;
  const std::string name = asItStands ? AsItStandsUri(relative) : relative;
  const int rc = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
  owner_.reset(handle);
  handle_ = handle;
  if (rc != SQLITE_OK) {
    const std::string detail = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    throw Error(DescribeFailure(rc, detail, path_, Purpose::Open, sqlite3_system_errno(handle)));
  }
  sqlite3_extended_result_codes(handle_, 1);
  SetBusyTimeout(kDefaultBusyMilliseconds);
  // EXTRA syncs the folder once a rollback journal is deleted, so a commit acknowledged just
  // before a power cut stays; in a write-ahead log it is FULL, which syncs every commit.
  Execute("PRAGMA synchronous=EXTRA", Purpose::Open);
}

Database::~Database() = default;

void Database::SetBusyTimeout(int milliseconds) {
  busyTimeout_ = std::chrono::milliseconds(std::max(milliseconds, 0));
  sqlite3_busy_handler(handle_, &Database::Busy, this);
}

int Database::Busy(void* database, int attempts) {
  auto& self = *static_cast<Database*>(database);
  const auto now = std::chrono::steady_clock::now();
  if (attempts == 0) self.busySince_ = now;
  const auto waited = now - self.busySince_;
  if (waited >= self.busyTimeout_) return 0;
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(kBusyStep, self.busyTimeout_ - waited));
  if (self.busyWaitHook_) {
    try {
      self.busyWaitHook_();
    } catch (...) {
      // No exception may cross SQLite's frames; the hook only keeps the program responsive,
      // and the wait goes on whatever it met.
    }
  }
  return 1;
}

Statement& Database::Prepare(const std::string& sql, Purpose purpose) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return *found->second;
  auto statement = std::make_unique<Statement>(*this, sql, purpose);
  Statement& result = *statement;
  statements_.emplace(sql, std::move(statement));
  return result;
}

void Database::Execute(const char* sql, Purpose purpose) {
  const int rc = sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc, purpose);
}

void Database::Fail(int rc, Purpose purpose) const {
  std::string message =
      DescribeFailure(rc, sqlite3_errmsg(handle_), path_, purpose, sqlite3_system_errno(handle_));
  if ((rc & 0xff) == SQLITE_CORRUPT) throw DamagedError(std::move(message));
  throw Error(std::move(message));
}

Statement::Statement(Database& database, const std::string& sql, Purpose purpose)
    : database_(database), purpose_(purpose) {
  const int rc = sqlite3_prepare_v3(database.Handle(), sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &handle_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(handle_);
    handle_ = nullptr;
    database.Fail(rc, purpose);
  }
  assert(handle_ != nullptr && "a statement text must hold a statement");
}

Statement::~Statement() {
  sqlite3_finalize(handle_);
}

void Statement::Bind(int index, const Value& value) {
  int rc = SQLITE_OK;
  if (IsNull(value)) {
    rc = sqlite3_bind_null(handle_, index);
  } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(handle_, index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(handle_, index, *d);
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    BindText(index, *s);
  } else {
    const Bytes& bytes = std::get<Bytes>(value);
    // An empty blob must stay a blob: sqlite3_bind_blob with no data would bind null.
    rc = bytes.empty()
             ? sqlite3_bind_zeroblob(handle_, index, 0)
             : sqlite3_bind_blob64(handle_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) database_.Fail(rc, purpose_);
}

void Statement::BindInt64(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(handle_, index, value);
  if (rc != SQLITE_OK) database_.Fail(rc, purpose_);
}

void Statement::BindText(int index, std::string_view text) {
  const int rc =
      sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) database_.Fail(rc, purpose_);
}

bool Statement::Step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  database_.Fail(rc, purpose_);
}

void Statement::Reset() {
  sqlite3_reset(handle_);
  sqlite3_clear_bindings(handle_);
}

StatementUse::~StatementUse() {
  statement_.Reset();
}

WriteTransaction::WriteTransaction(Database& database) : database_(database) {
  database_.Execute("BEGIN IMMEDIATE", Purpose::Write);
}

WriteTransaction::~WriteTransaction() {
  // A failed COMMIT leaves the transaction open; some failures already rolled it back.
  if (!committed_ && sqlite3_get_autocommit(database_.Handle()) == 0)
    sqlite3_exec(database_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  database_.Execute("COMMIT", Purpose::Write);
  committed_ = true;
}

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace engine::sqlite
