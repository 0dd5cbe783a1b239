// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Calls into the engine from the data layer: an engine failure becomes the error the data
// layer raises for it, EOleException carrying the engine's own description.
#pragma once

#include <utility>

#include "engine/Value.h"
#include "platform/Exceptions.h"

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

}  // namespace data
