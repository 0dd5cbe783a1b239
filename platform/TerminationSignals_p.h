// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread while the message loop
// runs (a self-pipe watched by a QSocketNotifier), so that a request to end the program
// from outside ends the loop like closing the main window. Outside the loop there is no
// loop to end: such a signal then ends the process the default way.
#pragma once

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace platform {

class TerminationSignals {
 public:
  // Installs the handlers; `onSignal` runs from the event loop. One instance at a time.
  explicit TerminationSignals(std::function<void()> onSignal);
  // Restores the previous handlers.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the message loop runs; set by TApplication::Run around it.
  static void SetLoopRunning(bool running);

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[std::size(kSignals)] = {};
  std::function<void()> onSignal_;
};

}  // namespace platform
