/*
 * Keeps the one location chosen for the whole process; while it is unset, connections use their
 * own strings.
 */
#include "data/DatabaseLocation.h"

namespace data {
namespace {

std::optional<std::string>& Chosen() {
  static std::optional<std::string> location;
  return location;
}

}  // namespace

void UseDatabaseLocation(std::optional<std::string> location) {
  Chosen() = std::move(location);
}

const std::optional<std::string>& ChosenDatabaseLocation() {
  return Chosen();
}

}  // namespace data
