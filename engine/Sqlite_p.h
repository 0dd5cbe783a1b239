// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// RAII wrappers over the SQLite C API and the translation of its failures into engine::Error
// (private to engine/). Every handle is owned by exactly one object; a Database outlives the
// statements it caches because it finalizes them before it closes. A Database and everything
// made from it are used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Refusals_p.h"
#include "engine/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sqlite {

// What the failing call was doing; it decides how a failure is worded.
enum class Purpose { Open, Read, Write };

// The message for SQLite result code `rc` (with `detail`, SQLite's own description, and
// `systemError`, the errno of the failing file call or 0) on the file `path`.
std::string DescribeFailure(int rc, std::string_view detail, const std::string& path,
                            Purpose purpose, int systemError = 0);

// "The database file '<path>' was moved, replaced or deleted while the program was running;
// nothing was saved" (or "deleted" for a deletion refused).
std::string MovedText(const std::string& path, std::string_view unsaved = detail::kNothingSaved);

// The first `bytes` bytes of the file `path` (fewer when it is shorter), read through a
// read-only SQLite handle of its own, which takes no lock and reads no journal. The file is
// never opened outside SQLite: on Linux closing any descriptor of a file drops every POSIX
// lock the process holds on it, so a plain open and close of a file another connection of the
// process has open would drop that connection's locks (and in write-ahead-log mode another
// program would then delete the log it writes into). SQLite's own files keep a closed handle's
// descriptor open while the process holds a lock on the file. Throws engine::Error naming the
// file when it cannot be opened or read.
std::string ReadFileStart(const std::string& path, std::size_t bytes);

// A failure because a page of the file is damaged (SQLITE_CORRUPT): the reads that can, step
// over it.
class DamagedError : public Error {
 public:
  using Error::Error;
};

class Statement;

class Database {
 public:
  // Opens the existing file `path` (never creates it), read-only when `readOnly` is set, with
  // a busy wait of five seconds and durable commits (synchronous=EXTRA). Throws engine::Error
  // naming the file.
  //
  // A call that finds the file locked by another program sleeps in short steps, calling the
  // busy-wait hook between them, until the lock is gone or the busy timeout has passed; then
  // it fails as SQLite's own timeout would.
  //
  // With `asItStands` (read-only only), SQLite reads the file without locking it and without
  // a write-ahead log beside it (the URI parameter immutable=1).
  // `readOnlyBecause` (read-only only) is why, as the clause that ends "is open read-only
  // because ...".
  Database(const std::string& path, bool readOnly, bool asItStands = false,
           const std::string& readOnlyBecause = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return handle_; }
  const std::string& Path() const { return path_; }
  bool IsReadOnly() const { return readOnly_; }
  // Why it is read-only, as a sentence naming the file; empty when it is not.
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }
  void SetBusyTimeout(int milliseconds);
  void SetBusyWaitHook(std::function<void()> hook) { busyWaitHook_ = std::move(hook); }

  // A prepared statement for `sql`, prepared once and cached for the life of the database.
  // The caller uses it through a StatementUse, so it is reset before anyone else uses it.
  // `purpose` words a failure to prepare.
  Statement& Prepare(const std::string& sql, Purpose purpose);
  // Runs statements that bind nothing and return no rows.
  void Execute(const char* sql, Purpose purpose);
  // Throws engine::Error for the last failure `rc` on this database (DamagedError for a
  // damaged page). A failed write says its true reason as the system shows it now: the file
  // moved, replaced or deleted; the file, its folder or its file system made read-only; a
  // journal left behind that cannot be rolled back.
  [[noreturn]] void Fail(int rc, Purpose purpose) const;

  // Whether the path no longer names the file this database opened: it was moved, replaced
  // by another file, or deleted. Asked before every write: a save then would go into a file
  // nobody opens by that name (or its log could later be replayed onto the file that took
  // its place).
  bool HasMoved() const;
  // Throws the "moved, replaced or deleted" error (with `unsaved`) when HasMoved. The first
  // time, in write-ahead-log mode, the log is first copied into the file this database
  // opened and emptied, so no log of this file is left under the path for another file to
  // take, and closing will not checkpoint or delete what the path names now.
  void CheckInPlace(std::string_view unsaved);

 private:
  struct Closer {
    void operator()(sqlite3* handle) const;
  };
  std::unique_ptr<sqlite3, Closer> owner_;
  sqlite3* handle_ = nullptr;
  // SQLite's busy handler: whether to try again after sleeping a step.
  static int Busy(void* database, int attempts);
  // What a database whose file has moved does once: see CheckInPlace.
  void Retire();

  std::string path_;
  bool readOnly_ = false;
  mutable bool moved_ = false;  // HasMoved was found true once; it stays so
  bool retired_ = false;        // Retire has run
  bool identified_ = false;     // device_ and inode_ are what the path named at the open
  dev_t device_{};
  ino_t inode_{};
  std::string readOnlyReason_;
  std::string readOnlyBecause_;
  std::chrono::milliseconds busyTimeout_{0};
  std::chrono::steady_clock::time_point busySince_;
  std::function<void()> busyWaitHook_;
  // Declared after owner_ so the statements are finalized before the database closes.
  std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

class Statement {
 public:
  Statement(Database& database, const std::string& sql, Purpose purpose);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* Handle() const { return handle_; }
  // How the failures of the coming steps are worded.
  void SetPurpose(Purpose purpose) { purpose_ = purpose; }
  // Binds `value` to the 1-based parameter `index`.
  void Bind(int index, const Value& value);
  void BindInt64(int index, std::int64_t value);
  void BindText(int index, std::string_view text);
  // Steps once: true when a row is ready, false when done. Throws on failure.
  bool Step();
  void Reset();

 private:
  Database& database_;
  sqlite3_stmt* handle_ = nullptr;
  Purpose purpose_;
};

// Scope of one use of a cached statement: resets it and clears its bindings at the end, so a
// cached statement never holds a read lock or a stale value after its use.
class StatementUse {
 public:
  StatementUse(Statement& statement, Purpose purpose) : statement_(statement) {
    statement_.SetPurpose(purpose);
  }
  ~StatementUse();
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  Statement* operator->() const { return &statement_; }
  Statement& operator*() const { return statement_; }

 private:
  Statement& statement_;
};

// One write transaction (BEGIN IMMEDIATE). Rolled back when it ends without Commit, so a
// failed save leaves the table as it was.
class WriteTransaction {
 public:
  // Refuses (with `unsaved`) before beginning when the file has moved (Database::HasMoved).
  explicit WriteTransaction(Database& database, std::string_view unsaved = detail::kNothingSaved);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  // Checks again that the file is in place, then commits: a file moved while the
  // transaction was under way is refused and rolled back, not written.
  void Commit();

 private:
  Database& database_;
  std::string unsaved_;
  bool committed_ = false;
};

// "name" with any '"' doubled: an identifier that SQL cannot read as anything else.
std::string QuoteIdentifier(std::string_view name);

}  // namespace engine::sqlite
