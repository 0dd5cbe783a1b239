// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared pieces of the server tests: a fresh database on the test server for each test, with
// the sales tables, and the engine's connection string for it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Connection.h"
#include "tests/support/TestServer.h"

namespace servertest {

using testsupport::PgClient;
using testsupport::TestServer;

// The engine's connection string for a server location.
std::string ServerConnectionString(const std::string& location);

// A database of its own on the shared test server, dropped afterwards, holding product100 and
// Sale110; `admin` is another program's connection to it.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestServer& Server() { return TestServer::Shared(); }
  std::string Location(const std::string& role = "postgres") const {
    return TestServer::Shared().Location(database_, role);
  }
  std::unique_ptr<engine::Connection> Open(const std::string& role = "postgres") {
    return engine::Connection::Open(ServerConnectionString(Location(role)));
  }
  // Adds sales S-1 .. S-n with product P-<i> and quantity i.
  void AddSales(int n);
  // A role that may log in and only read both tables.
  void CreateReadOnlyRole(const std::string& role);

  std::string database_;
  std::unique_ptr<PgClient> admin;
};

}  // namespace servertest
