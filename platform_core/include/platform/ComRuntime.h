// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The component-object runtime switch. The main thread joins it before any database object
// exists and leaves it at the very end, after every database object is gone. Database
// components refuse to be created while it is not joined.
#pragma once

namespace platform {

// Joins the runtime on this thread. Returns true on success (joining twice also succeeds).
bool CoInitialize();
// Leaves the runtime; call only when CoInitialize succeeded.
void CoUninitialize();
// Whether the runtime is joined now.
bool IsComJoined();

}  // namespace platform
