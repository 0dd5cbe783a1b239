// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's handler of waits for a database server (platform::ServerWaitHandler): the
// windows keep painting; after about a second the busy cursor and a small window say what the
// program waits for, with Cancel; every other key and click is held back and handed on, in its
// order, once the wait is over; a close of a window (or the application asked to end) ends the
// wait with EAbort and the program ends. Private to platform/.
#pragma once

#include "platform/Waiting.h"

namespace platform {

// The handler TApplication installs. Used by the main thread only.
ServerWaitHandler ServerWaitOnScreen();

}  // namespace platform
