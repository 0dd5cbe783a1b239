// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ComRuntime.h"

namespace platform {
namespace {
int joinCount = 0;
}

bool CoInitialize() {
  ++joinCount;
  return true;
}

void CoUninitialize() {
  if (joinCount > 0) --joinCount;
}

bool IsComJoined() {
  return joinCount > 0;
}

}  // namespace platform
