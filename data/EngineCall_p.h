// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Calls into the engine from the data layer: an engine failure becomes the error the data
// layer raises for it, EOleException carrying the engine's own description.
#pragma once

#include <memory>
#include <utility>

#include "engine/Connection.h"
#include "engine/Value.h"
#include "platform/Exceptions.h"
#include "platform/Waiting.h"

namespace data {

// Raised when a database component is created while the component-object runtime is not
// joined: the engine's objects cannot exist then.
inline constexpr const char* kCreateObjectError =
    "Error creating object.  Please verify that the Microsoft Data Access Components 2.1 (or "
    "later) have been properly installed";

template <class Call>
decltype(auto) CallEngine(Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const engine::Error& error) {
    throw platform::EOleException(error.what());
  }
}

// The waits for a database server, handed to the program's one seam for them
// (platform::WhileWaitingForServer), so that the window paints, says that it waits and can
// give the wait up. Only for connections used by the main thread.
class ServerWaitSeam : public engine::ServerWait {
 public:
  bool Waiting(const std::string& what, std::chrono::milliseconds waited) override {
    return platform::WhileWaitingForServer(what, waited);
  }
  void Over() override { platform::ServerWaitOver(); }
};

inline std::shared_ptr<engine::ServerWait> MainThreadServerWait() {
  return std::make_shared<ServerWaitSeam>();
}

}  // namespace data
