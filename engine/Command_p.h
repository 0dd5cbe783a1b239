// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The command texts the engine runs (private to engine/). Only "Select * from <table>" is
// supported; every provider reads it the same way.
#pragma once

#include <string>
#include <string_view>

namespace engine::detail {

// The table named by a command "Select * from <table>": letter case ignored, blanks and line
// ends allowed around and between the words, a trailing ';' allowed; the name plain or in
// "...", [...] or `...`. Anything else throws engine::Error quoting the command.
std::string TableOfSelectAll(std::string_view commandText);

}  // namespace engine::detail
