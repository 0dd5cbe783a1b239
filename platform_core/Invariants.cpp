// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Invariants.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void InvariantBroken(std::string_view component, std::string_view what) {
  std::fprintf(stderr, "%.*s: invariant broken: %.*s\n", static_cast<int>(component.size()),
               component.data(), static_cast<int>(what.size()), what.data());
  // abort need not flush streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
