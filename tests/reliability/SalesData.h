// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's data components (testsupport::SalesComponents) over one database file,
// opened at once as the reliability tests and their writer program need them: a failure to
// open is raised (EOleException or EDatabaseError with its message), not shown.
#pragma once

#include <string>

#include "tests/support/SalesComponents.h"
#include "tests/support/TestSupport.h"

namespace reliability {

using testsupport::ValueText;

struct SalesData : testsupport::SalesComponents {
  // `databasePath` is absolute; `moreSettings` (";Mode=Read", ...) follow the design's
  // connection string. The component-object runtime must be joined.
  explicit SalesData(const std::string& databasePath, const std::string& moreSettings = "")
      : SalesComponents(testsupport::ConnectionStringFor(databasePath) + moreSettings,
                        Opening::Raised) {}
};

}  // namespace reliability
