// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// Runs a program with its standard output tied to a pipe and hands that output back in whole
// lines. The constructor starts the process and keeps the read end. Read polls that end and
// gathers bytes in partial_, so an unfinished line or lines after the awaited one carry over to
// the next call. Wait stores the wait status once, and Signal and the destructor use the same
// reaped_ flag so that a pid already collected is not signalled.
extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made on standard output does not carry O_CLOEXEC, so it survives the exec while both
  // original pipe ends close in the child.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int failed = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next, whether or not the start worked: while it stayed open,
  // reading would never reach the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  // posix_spawn returns the error number itself, so the message is built from that value and not
  // from errno.
  if (failed != 0) {
    ::close(pipeEnds[0]);
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
  }
  output_ = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  ::close(output_);
}

std::vector<std::string> ChildProcess::Read(std::chrono::milliseconds timeout,
                                            const std::string& until) {
  std::vector<std::string> lines;
  // Moves the complete lines read so far into `lines`, stopping after `until`: what follows
  // it stays for the next call. True when `until` came.
  const auto take = [&] {
    std::size_t end;
    // With "a\nb\nc" held and `until` equal to "b", this moves "a" and "b" into `lines` and leaves
    // "c" in partial_.
    while ((end = partial_.find('\n')) != std::string::npos) {
      lines.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
      if (!until.empty() && lines.back() == until) return true;
    }
    return false;
  };
  // An earlier call may have left `until` in partial_, and then no new output needs to come, so
  // this is tried before polling.
  if (take()) return lines;
  // The deadline is fixed once, so output that trickles in does not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || atEnd_) return lines;
    pollfd watched{output_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return lines;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      atEnd_ = true;
      return lines;
    }
    partial_.append(buffer, static_cast<std::size_t>(got));
    if (take()) return lines;
  }
}

std::vector<std::string> ChildProcess::ReadToEnd() {
  return Read(std::chrono::hours(1));
}

void ChildProcess::Signal(int signal) {
  if (!reaped_) ::kill(pid_, signal);
}

int ChildProcess::Wait() {
  if (reaped_) return status_;
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return status_;
}

}  // namespace testsupport
