// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/DatabaseLocation.h"

#include "engine/Connection.h"
#include "engine/ConnectionString.h"

namespace data {
namespace {

// Keeps two process-wide texts, the chosen database location and the advice for a failed open,
// each in a function-local static built on first use. The getters return references to these, so a
// later set shows through a reference kept from before.
std::optional<std::string>& Chosen() {
  static std::optional<std::string> location;
  return location;
}

std::string& Advice() {
  static std::string advice;
  return advice;
}

}  // namespace

void UseDatabaseLocation(std::optional<std::string> location) {
  Chosen() = std::move(location);
}

const std::optional<std::string>& ChosenDatabaseLocation() {
  return Chosen();
}

void ConnectAheadToChosenDatabase() {
  const auto& chosen = Chosen();
  // With no location chosen, or a file path, nothing is connected ahead.
  if (chosen && engine::IsServerLocation(*chosen))
    engine::Connection::ConnectAhead(engine::ConnectionStringForLocation(*chosen));
}

void SetOpenFailureAdvice(std::string advice) {
  Advice() = std::move(advice);
}

const std::string& OpenFailureAdvice() {
  return Advice();
}

}  // namespace data
