// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A real PgBouncer for the tests, in transaction pooling mode, in front of a test server: a
// folder of its own (its settings, its list of roles, its log), listening only on a unix socket
// in that folder, stopped and removed at the end. Like the server, it refuses to run as root,
// so under root it runs as nobody.
//
// In transaction mode the pooler lends one of its server connections to a client for one
// transaction only; the next transaction of the same client may run on another one, and
// whatever a client left in a session (a SET, a prepared statement, a temporary table) stays
// with that server connection, for the next client it is lent to.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestServer.h"

namespace testsupport {

class TestPooler {
 public:
  // Starts the pooler in front of `server`'s socket, letting `roles` in without a password (as
  // the server does) and keeping at most `poolSize` server connections for each database and
  // role. Throws std::runtime_error when it does not start.
  TestPooler(const TestServer& server, const std::vector<std::string>& roles, int poolSize);
  ~TestPooler();
  TestPooler(const TestPooler&) = delete;
  TestPooler& operator=(const TestPooler&) = delete;

  // "host=<pooler's folder> port=6432 dbname=<database> user=<role>"
  std::string Location(const std::string& database, const std::string& role = "postgres") const;
  // The pooler's socket, for a TcpProxy in front of it.
  std::filesystem::path Socket() const { return folder_ / ".s.PGSQL.6432"; }

 private:
  std::filesystem::path folder_;
};

}  // namespace testsupport
