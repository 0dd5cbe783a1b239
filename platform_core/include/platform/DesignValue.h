// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// One value of a design setting, as the design reader found it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One name of an enumeration or set member as the design spells it, and its value.
template <typename T>
struct DesignName {
  std::string_view name;
  T value;
};

// EReadError "Error reading <component>.<setting>: Invalid property value".
[[noreturn]] void InvalidPropertyValue(std::string_view component, std::string_view setting);

struct DesignValue {
  enum class Kind {
    Text,        // 'quoted text', in `text`
    Number,      // an integer, in `number`
    Identifier,  // True, False, an enumeration value or a component's name, in `text`
    Lines,       // ('line 1' 'line 2'), in `lines`
    Set,         // [dgEditing, dgTitles], the members in `lines`
  };
  Kind kind = Kind::Text;
  std::string text;
  std::int64_t number = 0;
  std::vector<std::string> lines;

  // Helpers that throw EReadError naming `setting` when the value is of another kind.
  const std::string& AsText(std::string_view setting) const;
  std::int64_t AsNumber(std::string_view setting) const;
  // A number within min..max; outside it: EReadError "Invalid value for <setting>: <n> is
  // outside <min>..<max>".
  int AsInt(std::string_view setting, int min, int max) const;
  bool AsBool(std::string_view setting) const;
  const std::string& AsIdentifier(std::string_view setting) const;
  const std::vector<std::string>& AsLines(std::string_view setting) const;

  // The value of the identifier among `names` (spelled exactly). Any other identifier:
  // InvalidPropertyValue(component, setting); another kind of value: as AsIdentifier.
  template <typename T>
  T AsEnum(std::string_view component, std::string_view setting,
           std::span<const DesignName<T>> names) const {
    const std::string& identifier = AsIdentifier(setting);
    for (const DesignName<T>& known : names)
      if (identifier == known.name) return known.value;
    InvalidPropertyValue(component, setting);
  }
  // The values of the members of a set, in the order written; a member not among `names`
  // and any value that is not a set: InvalidPropertyValue(component, setting).
  template <typename T>
  std::vector<T> AsSet(std::string_view component, std::string_view setting,
                       std::span<const DesignName<T>> names) const {
    if (kind != Kind::Set) InvalidPropertyValue(component, setting);
    std::vector<T> members;
    for (const std::string& member : lines) {
      const DesignName<T>* found = nullptr;
      for (const DesignName<T>& known : names)
        if (member == known.name) found = &known;
      if (!found) InvalidPropertyValue(component, setting);
      members.push_back(found->value);
    }
    return members;
  }
};

}  // namespace platform
