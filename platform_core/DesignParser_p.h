// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Parses a design text (the format is described in DesignReader.h) into a tree, without
// creating any component. A syntax error is an EReadError whose message begins with
// "Design line <n>: "; any input gives either a tree or that error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/DesignValue.h"

namespace platform {

struct DesignSetting {
  std::string name;  // the setting's path as written, e.g. "Font.Name", "Columns[0].FieldName"
  DesignValue value;
  int line = 0;
};

struct DesignNode {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<DesignSetting> settings;  // in design order
  std::vector<DesignNode> children;     // in design order
};

// Components may nest at most this deep below the root.
inline constexpr int kMaxDesignDepth = 32;

// The root component of `text` with everything nested in it.
DesignNode ParseDesign(std::string_view text);

// "Design line <line>: <detail>" as an EReadError.
[[noreturn]] void ThrowDesignError(int line, std::string_view detail);

}  // namespace platform
