// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Waiting.h"

namespace platform {
namespace {
WaitHandler& Handler() {
  static WaitHandler handler;
  return handler;
}
ServerWaitHandler& ServerHandler() {
  static ServerWaitHandler handler;
  return handler;
}
}  // namespace

ServerWaitHandler SetServerWaitHandler(ServerWaitHandler handler) {
  ServerWaitHandler previous = std::move(ServerHandler());
  ServerHandler() = std::move(handler);
  return previous;
}

bool WhileWaitingForServer(const std::string& what, std::chrono::milliseconds waited) {
  return !ServerHandler().waiting || ServerHandler().waiting(what, waited);
}

void ServerWaitOver() {
  if (ServerHandler().over) ServerHandler().over();
}

WaitHandler SetWaitHandler(WaitHandler handler) {
  WaitHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void WhileWaiting() {
  if (Handler()) Handler()();
}

}  // namespace platform
