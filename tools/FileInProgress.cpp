// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/FileInProgress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/Value.h"

namespace tools {
namespace {

using engine::Error;

constexpr std::string_view kMarker = ".salesdb-";
constexpr std::string_view kEnding = ".tmp";
constexpr std::string_view kJournal = "-journal";

// What the signal handler removes: the paths are written while `armed` is 0, so the handler
// never reads them half-written.
constexpr std::size_t kMaxPath = 4096 + 16;
char interruptedFile[kMaxPath];
char interruptedJournal[kMaxPath];
volatile std::sig_atomic_t armed = 0;

std::function<void(const std::string&)>& LeftoverReport() {
  static std::function<void(const std::string&)> report;
  return report;
}

void Arm(const std::string& path) {
  armed = 0;
  const std::string journal = path + std::string(kJournal);
  if (journal.size() >= kMaxPath) return;
  std::memcpy(interruptedFile, path.c_str(), path.size() + 1);
  std::memcpy(interruptedJournal, journal.c_str(), journal.size() + 1);
  armed = 1;
}

void OnInterrupt(int signal) {
  if (armed) {
    ::unlink(interruptedJournal);
    ::unlink(interruptedFile);
  }
  std::signal(signal, SIG_DFL);
  // The signal is blocked while its handler runs, so the raised one stays pending and ends the
  // process by the default action once the handler returns.
  std::raise(signal);
}

std::string Exists(const std::string& path) {
  return "'" + path + "' already exists; it was not overwritten";
}

[[noreturn]] void CouldNotCreate(const std::string& path, int error) {
  throw Error("Could not create '" + path + "' (" + std::strerror(error) + ")");
}

// ".NAME.salesdb-PID.tmp": the names FileInProgress gives, and no other.
bool IsTemporaryName(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kEnding)) return false;
  name.remove_suffix(kEnding.size());
  const std::size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker < 2) return false;
  const std::string_view pid = name.substr(marker + kMarker.size());
  return !pid.empty() && pid.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether `fd` is a regular file still named `path` (not one put in its place meanwhile).
bool SameFile(int fd, const std::string& path) {
  struct stat open = {};
  struct stat named = {};
  return ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Removes the temporary files in `folder` whose writers hold no lock on them: each such run
// ended without removing its file (SIGKILL, a crash, a power cut). A journal whose file is gone
// goes too.
void RemoveLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (name.ends_with(kJournal)) {
      const std::string file = path.substr(0, path.size() - kJournal.size());
      struct stat status {};
      if (IsTemporaryName(name.substr(0, name.size() - kJournal.size())) &&
          ::lstat(file.c_str(), &status) != 0 && errno == ENOENT)
        ::unlink(path.c_str());
      continue;
    }
    if (!IsTemporaryName(name)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // Taken only when its writer has ended: a running writer holds it from the file's creation.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) {
      ::unlink((path + std::string(kJournal)).c_str());
      if (::unlink(path.c_str()) == 0 && LeftoverReport())
        LeftoverReport()("removed '" + path +
                         "', the unfinished file of an earlier run that was killed");
    }
    ::close(fd);
  }
}

// Creates `path` empty and locked, returning the locked descriptor. The file appears under its
// name already locked (made nameless, locked, then linked), so that no other run's
// RemoveLeftovers can take it for a leftover; on file systems without nameless files it is
// created and locked at once.
int CreateLocked(const std::string& folder, const std::string& path) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::flock(fd, LOCK_EX);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    if (error == EEXIST) return -1;
  }
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) ::flock(fd, LOCK_EX);
  return fd;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool inProgress = false;

}  // namespace

FileInProgress::FileInProgress(std::string target) : target_(std::move(target)) {
  assert(!inProgress && "one file in progress at a time");
  const std::filesystem::path path(target_);
  folder_ = path.parent_path().string();
  if (folder_.empty()) folder_ = ".";
  struct stat status {};
  if (::lstat(target_.c_str(), &status) == 0) throw Error(Exists(target_));
  name_ = "." + path.filename().string() + std::string(kMarker) + std::to_string(::getpid()) +
          std::string(kEnding);
  path_ = (std::filesystem::path(folder_) / name_).string();
  lock_ = CreateLocked(folder_, path_);
  if (lock_ < 0) CouldNotCreate(target_, errno);
  inProgress = true;
  Arm(path_);
  // After our own file is made and locked: the leftovers are what no running writer holds.
  RemoveLeftovers(folder_);
}

FileInProgress::~FileInProgress() {
  armed = 0;
  if (!published_) {
    ::unlink((path_ + std::string(kJournal)).c_str());
    ::unlink(path_.c_str());
  }
  ::close(lock_);
  inProgress = false;
}

std::string FileInProgress::Named(std::string message) const {
  std::error_code ignored;
  Replace(message, std::filesystem::absolute(path_, ignored).string(),
          std::filesystem::absolute(target_, ignored).string());
  Replace(message, path_, target_);
  Replace(message, name_, std::filesystem::path(target_).filename().string());
  return message;
}

void FileInProgress::Publish() {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    published_ = true;
    return;
  }
  if (errno == EEXIST) throw Error(Exists(target_));
  // File systems without a rename that refuses to replace: a hard link refuses as well.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) CouldNotCreate(target_, errno);
  if (::link(path_.c_str(), target_.c_str()) != 0) {
    if (errno == EEXIST) throw Error(Exists(target_));
    CouldNotCreate(target_, errno);
  }
  published_ = true;
  ::unlink(path_.c_str());
}

void WriteNewFile(const std::string& target,
                  const std::function<void(const FileInProgress& file)>& write) {
  FileInProgress file(target);
  try {
    write(file);
  } catch (const Error& error) {
    throw Error(file.Named(error.what()));
  }
  file.Publish();
}

void RemoveFileInProgressOnInterrupt() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void SetLeftoverReport(std::function<void(const std::string& sentence)> report) {
  LeftoverReport() = std::move(report);
}

}  // namespace tools
