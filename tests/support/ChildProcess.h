// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A program started as a child process whose standard output the test reads line by line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  // Starts `arguments[0]` with those arguments; its standard output comes to this object, its
  // standard error goes where the test's goes. Throws std::runtime_error when it cannot start.
  explicit ChildProcess(const std::vector<std::string>& arguments);
  // Kills the process when it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Reads what the process wrote until `timeout` has passed, the output ended, or (when
  // `until` is not empty) a line equal to `until` arrived. Returns the complete lines read, up
  // to and with `until`; lines that came after it are returned by the next call.
  std::vector<std::string> Read(std::chrono::milliseconds timeout, const std::string& until = "");
  // Every line still to come, until the process closes its output (after it ended).
  std::vector<std::string> ReadToEnd();
  // Whether the process has closed its output (it ended).
  bool AtEnd() const { return atEnd_; }
  // Sends `signal` when the process has not been reaped yet.
  void Signal(int signal);
  // Waits for the process to end and returns its wait status.
  int Wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  bool atEnd_ = false;
  int status_ = 0;
  std::string partial_;
};

}  // namespace testsupport
