// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The fatal start-up box: shown when an error escapes the creation of the main window,
// captioned "Application Error", with no owner window, an error icon and one OK button.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kFatalErrorCaption = "Application Error";

// "Exception <class> in module <module> at <location>.\r\n<message><suffix>\r\n", where
// <location> is eight upper-case hexadecimal digits and <suffix> is FatalSuffix(message).
std::string FatalErrorText(std::string_view className, std::string_view moduleName,
                           std::uint32_t codeLocation, std::string_view message);

// Our errors carry no code address; this stands in for one: a hash of the class name and
// the message, the same in every run for the same error.
std::uint32_t CodeLocation(std::string_view className, std::string_view message);

// The class name the box shows: Exception::ClassName(), or "Exception" for any other error.
const char* ErrorClassName(const std::exception& error);

// The box's text for `error` raised in the program file `moduleName`.
std::string FatalErrorText(const std::exception& error, std::string_view moduleName);

}  // namespace platform
