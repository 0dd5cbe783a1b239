// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Waiting.h"

#include "platform/HandlerSeam.h"

namespace platform {
namespace {
using WaitSeam = HandlerSeam<WaitHandler, struct WaitTag>;
using ServerWaitSeam = HandlerSeam<ServerWaitHandler, struct ServerWaitTag>;
}  // namespace

ServerWaitHandler SetServerWaitHandler(ServerWaitHandler handler) {
  return ServerWaitSeam::Set(std::move(handler));
}

bool WhileWaitingForServer(const std::string& what, std::chrono::milliseconds waited) {
  const ServerWaitHandler& handler = ServerWaitSeam::Get();
  return !handler.waiting || handler.waiting(what, waited);
}

void ServerWaitOver() {
  if (ServerWaitSeam::Get().over) ServerWaitSeam::Get().over();
}

WaitHandler SetWaitHandler(WaitHandler handler) {
  return WaitSeam::Set(std::move(handler));
}

void WhileWaiting() {
  if (WaitSeam::Get()) WaitSeam::Get()();
}

}  // namespace platform
