// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ClassRegistry.h"

#include "platform/Text.h"

namespace platform {

// Keeps class names and their factories in a list searched from the front. Adding a name that
// SameText matches replaces the factory in place, so a name has one entry.
void ClassRegistry::Add(std::string className, Factory factory) {
  for (auto& entry : classes_) {
    if (SameText(entry.first, className)) {
      entry.second = std::move(factory);
      return;
    }
  }
  classes_.emplace_back(std::move(className), std::move(factory));
}

// The result points into the registry's own entry; nullptr means that the name is not registered.
const ClassRegistry::Factory* ClassRegistry::Find(std::string_view className) const {
  for (const auto& entry : classes_)
    if (SameText(entry.first, className)) return &entry.second;
  return nullptr;
}

}  // namespace platform
