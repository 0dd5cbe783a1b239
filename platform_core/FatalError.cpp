// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FatalError.h"

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform {

std::string FatalErrorText(std::string_view className, std::string_view moduleName,
                           std::uint32_t codeLocation, std::string_view message) {
  const std::string suffix = FatalSuffix(message);
  return Format("Exception %.*s in module %.*s at %08X.\r\n%.*s%s\r\n",
                static_cast<int>(className.size()), className.data(),
                static_cast<int>(moduleName.size()), moduleName.data(),
                static_cast<unsigned>(codeLocation), static_cast<int>(message.size()),
                message.data(), suffix.c_str());
}

std::uint32_t CodeLocation(std::string_view className, std::string_view message) {
  // FNV-1a over "<class>\n<message>".
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](std::string_view bytes) {
    for (const char c : bytes) {
      // The cast keeps bytes above 0x7F from being sign-extended, which would also change the
      // hash's upper bits.
      hash ^= static_cast<unsigned char>(c);
      hash *= 16777619u;
    }
  };
  mix(className);
  // The separator keeps "AB" with "C" apart from "A" with "BC".
  mix("\n");
  mix(message);
  return hash;
}

const char* ErrorClassName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->ClassName();
  // Standard exceptions such as std::runtime_error share this name.
  return "Exception";
}

std::string FatalErrorText(const std::exception& error, std::string_view moduleName) {
  const char* className = ErrorClassName(error);
  const std::string_view message = error.what();
  return FatalErrorText(className, moduleName, CodeLocation(className, message), message);
}

}  // namespace platform
