// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A streaming standby of a test server, made as a shop makes one: a base backup of the primary
// taken with pg_basebackup -R (which writes the primary's connection and the standby signal
// into the copy), in a folder of its own, listening only on a unix socket in that folder,
// stopped and removed at the end. Under root it runs as nobody, like the primary.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TestServer.h"

namespace testsupport {

class TestStandby {
 public:
  // Takes the base backup of `primary` and starts the standby; returns once the primary sends
  // it its changes. With `synchronous`, the primary first gets synchronous_standby_names = '*'
  // (ALTER SYSTEM), so that every commit there waits until the standby has it; the backup
  // copies that setting, so the standby has it too. Throws std::runtime_error on failure.
  TestStandby(TestServer& primary, bool synchronous);
  ~TestStandby();
  TestStandby(const TestStandby&) = delete;
  TestStandby& operator=(const TestStandby&) = delete;

  // "host=<socket folder> port=5432 dbname=<database> user=<role>"
  std::string Location(const std::string& database = "shop",
                       const std::string& role = "postgres") const;
  const std::filesystem::path& SocketFolder() const { return folder_; }

  // pg_ctl promote: returns once the standby is a primary that accepts writes.
  void Promote();

 private:
  std::filesystem::path folder_;
};

}  // namespace testsupport
