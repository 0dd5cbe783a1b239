// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The one seam through which a wait for another program (its lock on the database file) keeps
// the program responsive. The application installs a handler that repaints the windows and
// holds all input back until the wait is over (PaintWhileWaiting, TApplication.h); tests
// install one that watches the wait. Without a handler, waiting only waits.
#pragma once

#include <functional>

namespace platform {

using WaitHandler = std::function<void()>;

// Installs the handler and returns the previous one.
WaitHandler SetWaitHandler(WaitHandler handler);
// Called again and again while the program waits, between short sleeps. The handler must
// not start anything that uses what is being waited for.
void WhileWaiting();

}  // namespace platform
