// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/server/ServerFixture.h"

#include <unistd.h>

#include <atomic>

namespace servertest {

std::string ServerConnectionString(const std::string& location) {
  std::string quoted;
  for (char c : location) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return "Provider=PostgreSQL;Data Source=\"" + quoted + "\"";
}

void ServerTest::SetUp() {
  static std::atomic<int> next{0};
  database_ = "test_" + std::to_string(getpid()) + "_" + std::to_string(next++);
  PgClient(TestServer::Shared().Location("postgres")).Exec("CREATE DATABASE " + database_);
  admin = std::make_unique<PgClient>(Location());
  testsupport::CreateServerSalesTables(*admin);
}

void ServerTest::TearDown() {
  admin.reset();
  PgClient(TestServer::Shared().Location("postgres"))
      .Exec("DROP DATABASE " + database_ + " WITH (FORCE)");
}

void ServerTest::AddSales(int n) {
  admin->Exec(
      "INSERT INTO \"Sale110\" (sale_no, product_no, product_num) "
      "SELECT 'S-' || i, 'P-' || i, i FROM generate_series(1, $1::int) AS i",
      {std::to_string(n)});
}

void ServerTest::CreateReadOnlyRole(const std::string& role) {
  PgClient server(TestServer::Shared().Location("postgres"));
  try {
    server.Exec("CREATE ROLE " + role + " LOGIN");
  } catch (const std::runtime_error&) {
    // Roles belong to the whole server: an earlier test made it.
  }
  admin->Exec("GRANT SELECT ON product100, \"Sale110\" TO " + role);
}

}  // namespace servertest
