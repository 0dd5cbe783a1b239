// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Passwords taken out of a text before anyone sees it.
//
// A database location may carry a password however it is written: in a URI's user part in
// any letter case ("postgresql://till1:secret@backoffice/shop", "PostgreSQL://..."), as a
// "password=" or "sslpassword=" setting of a key=value list or a URI's query, inside a
// dbname that is itself a location, with blanks around it. Every text that may name a
// location passes through WithoutSecrets before it is shown (each message box, each line on
// standard error), so a location the program did not recognise as a server's is never echoed
// with its password either.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The mark that stands where a password was.
inline constexpr std::string_view kHiddenSecret = "********";

// `text` with the value of every password setting, and the password of every URI's user part,
// replaced by kHiddenSecret; the rest as it was.
std::string WithoutSecrets(std::string_view text);

}  // namespace platform
