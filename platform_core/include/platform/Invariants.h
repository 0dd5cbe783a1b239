// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Checked invariants. A component with a state machine (the dataset, the grid and its lists)
// lists its invariants at the top of its header and describes the first one that does not hold
// with CheckInvariants(), which returns an empty text when all hold; tests may call it in any
// build. Builds made with SALES_CHECK_INVARIANTS (Debug and sanitizer builds by default; see
// the top CMakeLists.txt) check after every change of state, once the outermost operation has
// ended, and stop the program at the first broken invariant with InvariantBroken. Release
// builds do not check.
#pragma once

#include <string_view>

namespace platform {

// Whether this build checks (the definition comes with platform_core to every target that
// links it, so that all agree).
#ifdef SALES_CHECK_INVARIANTS
inline constexpr bool kCheckInvariants = true;
#else
inline constexpr bool kCheckInvariants = false;
#endif

// Writes "<component>: invariant broken: <what>" to the standard error and aborts.
[[noreturn]] void InvariantBroken(std::string_view component, std::string_view what);

}  // namespace platform
