// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The one seam through which a wait for another program (its lock on the database file) keeps
// the program responsive. The application installs a handler that repaints the windows and
// holds all input back until the wait is over (PaintWhileWaiting, TApplication.h); tests
// install one that watches the wait. Without a handler, waiting only waits.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

using WaitHandler = std::function<void()>;

// Installs the handler and returns the previous one.
WaitHandler SetWaitHandler(WaitHandler handler);
// Called again and again while the program waits, between short sleeps. The handler must
// not start anything that uses what is being waited for.
void WhileWaiting();

// A wait for a database server, which may last long (a server that stopped answering waits
// for its deadline). The application installs a handler that keeps the windows painted,
// shows after about a second that the program waits (the busy cursor, and a small window
// saying what it waits for, with Cancel), holds every other input back until the wait is
// over, and on a close of the main window ends the wait by throwing EAbort after asking the
// application to end. Without a handler, waiting only waits.
struct ServerWaitHandler {
  // Called again and again while the program waits: `what` says for what, `waited` how long.
  // Returns false when the user gave the wait up (Cancel).
  std::function<bool(const std::string& what, std::chrono::milliseconds waited)> waiting;
  // The wait is over.
  std::function<void()> over;
};
ServerWaitHandler SetServerWaitHandler(ServerWaitHandler handler);
bool WhileWaitingForServer(const std::string& what, std::chrono::milliseconds waited);
void ServerWaitOver();

}  // namespace platform
