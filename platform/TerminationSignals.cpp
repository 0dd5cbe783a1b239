// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TerminationSignals_p.h"

#include <cassert>
#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace platform {
namespace {

// Carries a termination signal out of the signal handler into the event loop. OnSignal writes one
// byte to a socket pair; the notifier drains it and calls onSignal_, once for several signals read
// together. loopRunning and writeEnd are globals because a signal handler receives no object.
volatile std::sig_atomic_t loopRunning = 0;
int writeEnd = -1;

void OnSignal(int signal) {
  if (!loopRunning) {
    // The signal is blocked while its handler runs, so the raised one takes its default effect
    // once OnSignal returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  const int savedErrno = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
  assert(writeEnd == -1 && "only one TerminationSignals at a time");
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_) != 0) return;
  // Nonblocking ends let the drain loop stop at an empty socket and keep OnSignal from hanging on
  // a full one.
  fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
  fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  writeEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char buffer[64];
    while (read(pipe_[0], buffer, sizeof buffer) > 0) {
    }
    onSignal_();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &previous_[i]);
}

TerminationSignals::~TerminationSignals() {
  if (writeEnd == -1) return;
  // The previous handlers come back before the sockets close, so that OnSignal cannot write to a
  // closed descriptor.
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous_[i], nullptr);
  notifier_.reset();
  writeEnd = -1;
  close(pipe_[0]);
  close(pipe_[1]);
}

void TerminationSignals::SetLoopRunning(bool running) {
  loopRunning = running ? 1 : 0;
}

}  // namespace platform
