// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/FileInProgress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/Value.h"

namespace tools {
namespace {

using engine::Error;

// What the signal handler removes: the paths are written while `armed` is 0, so the handler
// never reads them half-written.
constexpr std::size_t kMaxPath = 4096 + 16;
char interruptedFile[kMaxPath];
char interruptedJournal[kMaxPath];
volatile std::sig_atomic_t armed = 0;

void Arm(const std::string& path) {
  armed = 0;
  const std::string journal = path + "-journal";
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
  std::raise(signal);
}

std::string Exists(const std::string& path) {
  return "'" + path + "' already exists; it was not overwritten";
}

[[noreturn]] void CouldNotCreate(const std::string& path, int error) {
  throw Error("Could not create '" + path + "' (" + std::strerror(error) + ")");
}

bool inProgress = false;

}  // namespace

FileInProgress::FileInProgress(std::string target) : target_(std::move(target)) {
  assert(!inProgress && "one file in progress at a time");
  struct stat status {};
  if (::lstat(target_.c_str(), &status) == 0) throw Error(Exists(target_));
  const std::filesystem::path path(target_);
  folder_ = path.parent_path().string();
  if (folder_.empty()) folder_ = ".";
  name_ = "." + path.filename().string() + ".salesdb-" + std::to_string(::getpid()) + ".tmp";
  path_ = (std::filesystem::path(folder_) / name_).string();
  // Whether the folder takes a new file, asked here so that the error names the target.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) CouldNotCreate(target_, errno);
  ::close(fd);
  ::unlink(path_.c_str());
  inProgress = true;
  Arm(path_);
}

FileInProgress::~FileInProgress() {
  if (!published_) {
    ::unlink((path_ + "-journal").c_str());
    ::unlink(path_.c_str());
  }
  armed = 0;
  inProgress = false;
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

void RemoveFileInProgressOnInterrupt() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace tools
