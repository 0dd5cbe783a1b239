// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The one seam through which another thread hands work to the program's main thread, where
// everything the user sees happens. The application installs a poster that runs the work once
// the event being handled is done (never inside a wait for another program's lock, where only
// paints are made); without one, the work is dropped and whoever needs its result asks for
// it on the main thread itself.
#pragma once

#include <functional>

namespace platform {

using MainThreadPoster = std::function<void(std::function<void()>)>;

// Installs the poster (from the main thread) and returns the previous one.
MainThreadPoster SetMainThreadPoster(MainThreadPoster poster);
// Hands `work` to the main thread; callable from any thread.
void PostToMainThread(std::function<void()> work);

}  // namespace platform
