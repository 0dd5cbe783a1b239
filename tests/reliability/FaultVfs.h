// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A SQLite VFS that passes every call to the platform's own VFS and makes chosen calls fail,
// so that a full disk and I/O errors happen for real inside SQLite, under the engine, which
// does not know. While an object exists it is the default VFS of the process: every
// connection opened meanwhile (the engine's and the tests' own) goes through it.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <functional>

namespace reliability {

enum class FileCall { Read, Write, Sync, Truncate, Lock, Delete, Count };
// The files SQLite keeps for a database: the database itself, its rollback journal, its
// write-ahead log and the log's shared-memory index; Other for the rest (temporary files).
enum class FileKind { Main, Journal, Wal, Shm, Other, Count };

class FaultVfs {
 public:
  // Registers itself as the default VFS. One object at a time.
  FaultVfs();
  // Unregisters; every connection opened through it must be closed first.
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // From the `nth` call of `call` counted from now (0 is the next one) on, every call of that
  // kind fails with the SQLite result `code` (SQLITE_IOERR_WRITE, SQLITE_FULL, ...).
  void FailFrom(FileCall call, int nth, int code);
  // Writes that would make the files grow by more than `bytes` in total from now on fail
  // with SQLITE_FULL, as on a disk with that much space left; growing a write-ahead log's
  // shared-memory index past it fails as the platform's VFS does then, with an I/O error
  // whose system error is ENOSPC. Deleting or truncating a file gives its space back.
  void LimitSpace(std::int64_t bytes);
  // Runs before each call (it may arm a failure of a later call).
  void SetObserver(std::function<void(FileCall)> observer) { observer_ = std::move(observer); }
  // No failures, no space limit, no observer; the counts start again.
  void Clear();
  // Calls of `call` since the last Clear.
  int Calls(FileCall call) const { return calls_[Index(call)]; }
  // The faults made to happen in files of `kind` since the last Clear: failed calls, writes
  // refused for want of space and refused growths of the log's index.
  int Faults(FileKind kind) const { return faults_[static_cast<std::size_t>(kind)]; }

  // Used by the file methods: counts the call, runs the observer and returns the code the
  // call on a file of `kind` must fail with, or SQLITE_OK.
  int Enter(FileCall call, FileKind kind);
  // Whether a write that makes a file of `kind` grow by `growth` bytes fits in the space
  // left; takes the space when it does.
  bool TakeSpace(std::int64_t growth, FileKind kind);
  void GiveSpace(std::int64_t bytes);

 private:
  static std::size_t Index(FileCall call) { return static_cast<std::size_t>(call); }
  sqlite3_vfs vfs_{};
  static constexpr std::size_t kCalls = static_cast<std::size_t>(FileCall::Count);
  static constexpr std::size_t kKinds = static_cast<std::size_t>(FileKind::Count);
  std::array<int, kCalls> calls_{};
  std::array<int, kKinds> faults_{};
  std::array<int, kCalls> failFrom_{};
  std::array<int, kCalls> failCode_{};
  std::int64_t spaceLeft_ = -1;  // -1: no limit
  std::function<void(FileCall)> observer_;
};

}  // namespace reliability
