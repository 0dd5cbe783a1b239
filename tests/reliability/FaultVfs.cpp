// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/reliability/FaultVfs.h"

#include <sys/stat.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace reliability {
namespace {

// Stands between SQLite and the platform's VFS. Open places a ShimFile in front of the platform's
// own file and gives it kMethods, so SQLite's later calls on that file arrive at the wrappers
// here, which forward them to the inner file. Read, Write, Truncate, Sync, Lock and Delete first
// ask FaultVfs::Enter whether to fail, and the calls that change a file's size settle it through
// TakeSpace or GiveSpace. The wrappers reach the FaultVfs object and the platform's VFS through
// the two pointers here, which the constructor must set before it registers the VFS.
FaultVfs* active = nullptr;
sqlite3_vfs* real = nullptr;

// The file object SQLite allocates for us: ours first, the real VFS's right behind it.
struct ShimFile {
  // Must stay the first member: SQLite holds a ShimFile as a sqlite3_file, and the casts below
  // rely on both having the same address.
  sqlite3_file base;
  // Points into the same block of memory, just past this struct, so it is never freed on its own.
  sqlite3_file* inner;
  sqlite3_int64 shmBytes;  // how far this file has grown the shared-memory index
  FileKind kind;
};

sqlite3_file* Inner(sqlite3_file* file) {
  return reinterpret_cast<ShimFile*>(file)->inner;
}

FileKind KindOf(sqlite3_file* file) {
  return reinterpret_cast<ShimFile*>(file)->kind;
}

FileKind KindOfOpen(int flags) {
  if (flags & SQLITE_OPEN_MAIN_DB) return FileKind::Main;
  if (flags & SQLITE_OPEN_MAIN_JOURNAL) return FileKind::Journal;
  if (flags & SQLITE_OPEN_WAL) return FileKind::Wal;
  return FileKind::Other;
}

// SQLite deletes a database's journal, log and index by their names.
FileKind KindOfName(std::string_view name) {
  // A delete comes with a name and no open flags, so the suffix decides: "db2.mdb-wal" gives Wal.
  // A name without one of these suffixes counts as Other, even that of a database.
  if (name.ends_with("-journal")) return FileKind::Journal;
  if (name.ends_with("-wal")) return FileKind::Wal;
  if (name.ends_with("-shm")) return FileKind::Shm;
  return FileKind::Other;
}

// Closes the inner file only; the memory of both belongs to SQLite.
int Close(sqlite3_file* file) {
  return Inner(file)->pMethods->xClose(Inner(file));
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (const int fail = active->Enter(FileCall::Read, KindOf(file))) return fail;
  return Inner(file)->pMethods->xRead(Inner(file), buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (const int fail = active->Enter(FileCall::Write, KindOf(file))) return fail;
  sqlite3_int64 size = 0;
  if (Inner(file)->pMethods->xFileSize(Inner(file), &size) != SQLITE_OK) return SQLITE_IOERR_WRITE;
  // Only bytes past the present end cost space. In a file of 4096 bytes, writing 4096 at offset
  // 4096 grows it by 4096, while the same write at offset 0 gives 0 and is free. A write at offset
  // 8192 counts 8192, the gap included.
  const sqlite3_int64 growth = offset + amount - size;
  if (growth > 0 && !active->TakeSpace(growth, KindOf(file))) return SQLITE_FULL;
  return Inner(file)->pMethods->xWrite(Inner(file), buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (const int fail = active->Enter(FileCall::Truncate, KindOf(file))) return fail;
  sqlite3_int64 before = 0;
  // If the size can't be read, before stays 0 and no space is given back.
  Inner(file)->pMethods->xFileSize(Inner(file), &before);
  if (before > size) active->GiveSpace(before - size);
  return Inner(file)->pMethods->xTruncate(Inner(file), size);
}

int Sync(sqlite3_file* file, int flags) {
  if (const int fail = active->Enter(FileCall::Sync, KindOf(file))) return fail;
  return Inner(file)->pMethods->xSync(Inner(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Inner(file)->pMethods->xFileSize(Inner(file), size);
}

int Lock(sqlite3_file* file, int level) {
  if (const int fail = active->Enter(FileCall::Lock, KindOf(file))) return fail;
  return Inner(file)->pMethods->xLock(Inner(file), level);
}

int Unlock(sqlite3_file* file, int level) {
  return Inner(file)->pMethods->xUnlock(Inner(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* result) {
  return Inner(file)->pMethods->xCheckReservedLock(Inner(file), result);
}

int FileControl(sqlite3_file* file, int op, void* argument) {
  return Inner(file)->pMethods->xFileControl(Inner(file), op, argument);
}

int SectorSize(sqlite3_file* file) {
  return Inner(file)->pMethods->xSectorSize(Inner(file));
}

int DeviceCharacteristics(sqlite3_file* file) {
  return Inner(file)->pMethods->xDeviceCharacteristics(Inner(file));
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // Regions count from 0, so region 2 of 32768 bytes ends at 98304. The cast makes the product 64
  // bits wide.
  const sqlite3_int64 end = static_cast<sqlite3_int64>(region + 1) * size;
  // Without extend SQLite only asks for what already exists, and a region within shmBytes was
  // charged before; neither takes space.
  if (extend && end > shim->shmBytes) {
    // The platform's VFS grows the index by writing to it; on a full disk that write fails
    // with ENOSPC, which SQLite reports as an I/O error.
    if (!active->TakeSpace(end - shim->shmBytes, FileKind::Shm)) {
      // On Unix the platform's xGetLastError reads errno, which is how SQLite learns the system
      // error behind the result.
      errno = ENOSPC;
      return SQLITE_IOERR_SHMSIZE;
    }
    shim->shmBytes = end;
  }
  return Inner(file)->pMethods->xShmMap(Inner(file), region, size, extend, mapped);
}

// Locks of write-ahead-log mode come this way, so FileCall::Lock neither counts them nor makes
// them fail.
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Inner(file)->pMethods->xShmLock(Inner(file), offset, n, flags);
}

void ShmBarrier(sqlite3_file* file) {
  Inner(file)->pMethods->xShmBarrier(Inner(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Inner(file)->pMethods->xShmUnmap(Inner(file), deleteFlag);
}

// Pages SQLite reads through a memory map come this way and are not counted as FileCall::Read.
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
  return Inner(file)->pMethods->xFetch(Inner(file), offset, amount, pointer);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
  return Inner(file)->pMethods->xUnfetch(Inner(file), offset, pointer);
}

// The leading 3 is the interface version, which tells SQLite that the shared-memory methods and
// Fetch and Unfetch are present. The entries must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // SQLite calls xClose even after a failed open if pMethods is set, so it stays null until the
  // inner file is open.
  shim->base.pMethods = nullptr;
  shim->inner = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->shmBytes = 0;
  shim->kind = KindOfOpen(flags);
  // The platform's methods expect their own VFS object, so real is passed on, not the one SQLite
  // handed in.
  const int rc = real->xOpen(real, name, shim->inner, flags, outFlags);
  // The inner file's methods must be those of a version-3 file for ours to forward.
  if (rc == SQLITE_OK) {
    assert(shim->inner->pMethods->iVersion >= 3 && "the platform VFS gives version-3 files");
    shim->base.pMethods = &kMethods;
  }
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
  if (const int fail = active->Enter(FileCall::Delete, KindOfName(name))) return fail;
  struct stat status {};
  // The size must be read before the delete, as the name is gone afterwards.
  const bool known = ::stat(name, &status) == 0;
  const int rc = real->xDelete(real, name, syncDirectory);
  if (rc == SQLITE_OK && known) active->GiveSpace(status.st_size);
  return rc;
}

int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return real->xAccess(real, name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return real->xFullPathname(real, name, size, out);
}

void* DlOpen(sqlite3_vfs*, const char* name) {
  return real->xDlOpen(real, name);
}

void DlError(sqlite3_vfs*, int size, char* message) {
  real->xDlError(real, size, message);
}

void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
  return real->xDlSym(real, library, symbol);
}

void DlClose(sqlite3_vfs*, void* library) {
  real->xDlClose(real, library);
}

int Randomness(sqlite3_vfs*, int size, char* out) {
  return real->xRandomness(real, size, out);
}

int Sleep(sqlite3_vfs*, int microseconds) {
  return real->xSleep(real, microseconds);
}

int CurrentTime(sqlite3_vfs*, double* now) {
  return real->xCurrentTime(real, now);
}

int GetLastError(sqlite3_vfs*, int size, char* message) {
  return real->xGetLastError(real, size, message);
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return real->xCurrentTimeInt64(real, now);
}

}  // namespace

FaultVfs::FaultVfs() {
  assert(active == nullptr && "one FaultVfs at a time");
  // Must come before the registration below, or the default found would be this VFS itself.
  real = sqlite3_vfs_find(nullptr);
  vfs_.iVersion = 2;
  // SQLite allocates this many bytes for each file: room for the shim and, behind it, the
  // platform's file.
  vfs_.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
  vfs_.mxPathname = real->mxPathname;
  vfs_.zName = "reliability-fault";
  vfs_.xOpen = Open;
  vfs_.xDelete = Delete;
  vfs_.xAccess = Access;
  vfs_.xFullPathname = FullPathname;
  vfs_.xDlOpen = DlOpen;
  vfs_.xDlError = DlError;
  vfs_.xDlSym = DlSym;
  vfs_.xDlClose = DlClose;
  vfs_.xRandomness = Randomness;
  vfs_.xSleep = Sleep;
  vfs_.xCurrentTime = CurrentTime;
  vfs_.xGetLastError = GetLastError;
  vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
  active = this;
  Clear();
  sqlite3_vfs_register(&vfs_, 1);
}

FaultVfs::~FaultVfs() {
  sqlite3_vfs_unregister(&vfs_);
  // Registering it again with 1 makes the platform's VFS the default once more.
  sqlite3_vfs_register(real, 1);
  active = nullptr;
}

void FaultVfs::FailFrom(FileCall call, int nth, int code) {
  // Turns nth into an absolute call number. After 5 calls, nth 2 gives 7: calls 5 and 6 still
  // pass, and number 7, counted from 0, is the first to fail.
  failFrom_[Index(call)] = calls_[Index(call)] + nth;
  failCode_[Index(call)] = code;
}

void FaultVfs::LimitSpace(std::int64_t bytes) {
  spaceLeft_ = bytes;
}

void FaultVfs::Clear() {
  calls_.fill(0);
  faults_.fill(0);
  failFrom_.fill(0);
  failCode_.fill(SQLITE_OK);
  spaceLeft_ = -1;
  observer_ = nullptr;
}

int FaultVfs::Enter(FileCall call, FileKind kind) {
  // Runs before the count and the check, so a failure the observer arms with nth 0 for the same
  // kind of call hits this very call.
  if (observer_) observer_(call);
  const std::size_t i = Index(call);
  const int number = calls_[i]++;
  // Once the number is reached the failure lasts until Clear or another FailFrom; a code of
  // SQLITE_OK disarms it.
  if (failCode_[i] == SQLITE_OK || number < failFrom_[i]) return SQLITE_OK;
  ++faults_[static_cast<std::size_t>(kind)];
  return failCode_[i];
}

bool FaultVfs::TakeSpace(std::int64_t growth, FileKind kind) {
  if (spaceLeft_ < 0) return true;
  // An exact fit passes: 4096 into 4096 leaves 0. A refused growth takes nothing, so a smaller one
  // may still fit later.
  if (growth > spaceLeft_) {
    ++faults_[static_cast<std::size_t>(kind)];
    return false;
  }
  spaceLeft_ -= growth;
  return true;
}

void FaultVfs::GiveSpace(std::int64_t bytes) {
  // Without a limit the -1 must stay as it is; adding 4096 to it would make a limit of 4095.
  if (spaceLeft_ >= 0) spaceLeft_ += bytes;
}

}  // namespace reliability
