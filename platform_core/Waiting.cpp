// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Waiting.h"

namespace platform {
namespace {
WaitHandler& Handler() {
  static WaitHandler handler;
  return handler;
}
}  // namespace

WaitHandler SetWaitHandler(WaitHandler handler) {
  WaitHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void WhileWaiting() {
  if (Handler()) Handler()();
}

}  // namespace platform
