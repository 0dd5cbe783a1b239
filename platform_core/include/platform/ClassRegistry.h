// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The classes a design may name, each with a factory that creates a component with the
// design's root as its owner.
//
// Usage:
//   platform::ClassRegistry classes;
//   classes.Add<data::TADOQuery>("TADOQuery");
//   classes.Add("TDBGrid", [](platform::TComponent& owner) { return new ui::TDBGrid(&owner); });
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TComponent.h"

namespace platform {

class ClassRegistry {
 public:
  // Creates a component owned by `owner` and returns it; the owner destroys it. May throw
  // (the component cannot be created); nothing is then left behind.
  using Factory = std::function<TComponent*(TComponent& owner)>;

  // Registers `className` (letter case ignored when looked up); a second registration of the
  // same name replaces the first.
  void Add(std::string className, Factory factory);
  template <class T>
  void Add(std::string className) {
    Add(std::move(className), [](TComponent& owner) -> TComponent* { return new T(&owner); });
  }

  // The factory of `className`, or nullptr when the class is not registered.
  const Factory* Find(std::string_view className) const;

 private:
  std::vector<std::pair<std::string, Factory>> classes_;
};

}  // namespace platform
