// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Sqlite_p.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "Provider_p.h"

namespace engine::sqlite {
namespace {

constexpr int kDefaultBusyMilliseconds = 5000;
// A wait sleeps this long between two looks at the lock (and two calls of the hook): short
// enough that a window painted from the hook stays smooth.
constexpr std::chrono::milliseconds kBusyStep{10};

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// The name SQLite is given for `path`: a name starting with "file:" could be read as a URI
// (with options such as mode=rwc); a path that starts with a folder never is.
std::string OpenName(const std::string& path) {
  return path.starts_with('/') ? path : "./" + path;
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

// Device and inode of what `path` names now; false when nothing does.
bool FileIdentity(const std::string& path, dev_t& device, ino_t& inode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  device = status.st_dev;
  inode = status.st_ino;
  return true;
}

// A write refused for what bars writing the file now, in the words the user acts on; empty
// when the failure `rc` (with the errno `systemError`) is not of that kind.
std::string WriteRefusal(int rc, int systemError, const std::string& path) {
  const int primary = rc & 0xff;
  const bool systemRefused = systemError == EROFS || systemError == EACCES || systemError == EPERM;
  if (primary != SQLITE_READONLY &&
      !((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && systemRefused))
    return {};
  if (rc == SQLITE_READONLY_DBMOVED) return MovedText(path);
  const std::string file = "The database file " + Quoted(path);
  const detail::ReadOnlyCause bar = detail::WriteBarNow(path);
  if (bar != detail::ReadOnlyCause::None)
    return file + " cannot be saved to because " + detail::ReadOnlyBecause(bar, path) +
           detail::kNothingSaved;
  if (systemError == EROFS)
    return file + " cannot be saved to because " +
           detail::ReadOnlyBecause(detail::ReadOnlyCause::Mount, path) + detail::kNothingSaved;
  if (rc == SQLITE_READONLY_DIRECTORY)
    return file + " cannot be saved to because " +
           detail::ReadOnlyBecause(detail::ReadOnlyCause::Folder, path) + detail::kNothingSaved;
  if (rc == SQLITE_READONLY_CANTLOCK || rc == SQLITE_READONLY_CANTINIT ||
      rc == SQLITE_READONLY_RECOVERY)
    return file + " cannot be saved to because the shared-memory file of its write-ahead log, " +
           Quoted(path + "-shm") + ", cannot be written" + detail::kNothingSaved;
  return {};
}

}  // namespace

std::string MovedText(const std::string& path, std::string_view unsaved) {
  return "The database file " + Quoted(path) +
         " was moved, replaced or deleted while the program was running" + std::string(unsaved);
}

std::string ReadFileStart(const std::string& path, std::size_t bytes) {
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(OpenName(path).c_str(), &opened,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(opened, &sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    const int error = opened ? sqlite3_system_errno(opened) : 0;
    if (error == EACCES || error == EPERM)
      throw Error("You do not have permission to read the file " + Quoted(path));
    throw Error("Could not open the file " + Quoted(path) + " (" +
                (error ? std::strerror(error) : sqlite3_errstr(rc)) + ")");
  }
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(opened, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr)
    throw Error("Could not open the file " + Quoted(path));
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
    throw Error("Could not read the file " + Quoted(path));
  std::string start(std::min<std::size_t>(bytes, static_cast<std::size_t>(size)), '\0');
  const int read = file->pMethods->xRead(file, start.data(), static_cast<int>(start.size()), 0);
  if (read != SQLITE_OK && read != SQLITE_IOERR_SHORT_READ)
    throw Error("Could not read the file " + Quoted(path) + " (" + sqlite3_errstr(read) + ")");
  return start;
}

std::string DescribeFailure(int rc, std::string_view detail, const std::string& path,
                            Purpose purpose, int systemError) {
  const std::string file = "the database file " + Quoted(path);
  const std::string cleanDetail = CleanDescription(detail);
  const char* unsaved = purpose == Purpose::Write ? detail::kNothingSaved : "";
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

Database::Database(const std::string& path, bool readOnly, bool asItStands,
                   const std::string& readOnlyBecause)
    : path_(path), readOnly_(readOnly), readOnlyBecause_(readOnlyBecause) {
  if (!readOnlyBecause_.empty())
    readOnlyReason_ =
        "The database file " + Quoted(path_) + " is open read-only because " + readOnlyBecause_;
  sqlite3* handle = nullptr;
  // A connection is used by one thread at a time (the program's one thread), so SQLite need
  // not take its lock around every call: reading a column costs a third of what it would.
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                    SQLITE_OPEN_NOMUTEX | (asItStands ? SQLITE_OPEN_URI : 0);
  const std::string name = asItStands ? AsItStandsUri(OpenName(path)) : OpenName(path);
  const int rc = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
  owner_.reset(handle);
  handle_ = handle;
  identified_ = FileIdentity(path_, device_, inode_);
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

Database::~Database() {
  // Closing the last connection to a file in write-ahead-log mode checkpoints the log and
  // deletes it by its name, which, once the file has moved, may name another file's log.
  if (!retired_ && HasMoved()) Retire();
}

bool Database::HasMoved() const {
  if (moved_) return true;
  int moved = 0;
  if (sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
    moved_ = true;
  // SQLite compares inodes only; a file on another device with the same inode is another file.
  dev_t device{};
  ino_t inode{};
  if (identified_ && (!FileIdentity(path_, device, inode) || device != device_ || inode != inode_))
    moved_ = true;
  return moved_;
}

void Database::Retire() {
  retired_ = true;
  if (!readOnly_) {
    // The log's committed saves belong to the file this database opened (through its
    // descriptor, wherever it now is); copied there and emptied, the log under the old name
    // holds nothing another file could take for its own. Readers of the old file may hold
    // the log back: that is waited for briefly, then the log stays as it is.
    const auto busy = busyTimeout_;
    busyTimeout_ = std::chrono::milliseconds(200);
    sqlite3_wal_checkpoint_v2(handle_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    busyTimeout_ = busy;
  }
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Database::CheckInPlace(std::string_view unsaved) {
  if (!HasMoved()) return;
  if (!retired_) Retire();
  throw Error(MovedText(path_, unsaved));
}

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
  const int systemError = sqlite3_system_errno(handle_);
  // A journal left by a save that never finished must be rolled back before the file can be
  // read, and a connection that may not write cannot do it.
  if (rc == SQLITE_READONLY_ROLLBACK) {
    const detail::ReadOnlyCause bar = detail::WriteBarNow(path_);
    const std::string because = !readOnlyBecause_.empty() ? readOnlyBecause_
                                : bar != detail::ReadOnlyCause::None
                                    ? detail::ReadOnlyBecause(bar, path_)
                                    : std::string("it is open read-only");
    throw Error("The database file " + Quoted(path_) +
                " cannot be read: a change left unfinished in its journal " +
                Quoted(path_ + "-journal") +
                " must first be rolled back, which needs the file to be written, and " + because +
                (purpose == Purpose::Write ? detail::kNothingSaved : ""));
  }
  if (purpose == Purpose::Write) {
    if (HasMoved()) throw Error(MovedText(path_));
    std::string refusal = WriteRefusal(rc, systemError, path_);
    if (!refusal.empty()) throw Error(refusal);
  }
  std::string message = DescribeFailure(rc, sqlite3_errmsg(handle_), path_, purpose, systemError);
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

WriteTransaction::WriteTransaction(Database& database, std::string_view unsaved)
    : database_(database), unsaved_(unsaved) {
  database_.CheckInPlace(unsaved_);
  database_.Execute("BEGIN IMMEDIATE", Purpose::Write);
}

WriteTransaction::~WriteTransaction() {
  // A failed COMMIT leaves the transaction open; some failures already rolled it back.
  if (!committed_ && sqlite3_get_autocommit(database_.Handle()) == 0)
    sqlite3_exec(database_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  if (database_.HasMoved()) {
    sqlite3_exec(database_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    database_.CheckInPlace(unsaved_);
  }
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
