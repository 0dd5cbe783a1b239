// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The database a user names at start-up: a server location or a file path, and the
// connection string each one opens.
#include <gtest/gtest.h>

#include "engine/ConnectionString.h"

namespace {

TEST(LocationTest, TellsServersFromFiles) {
  const struct {
    const char* location;
    bool server;
    const char* connectionString;
  } cases[] = {
      {"postgresql://till1@backoffice/shop", true,
       "Provider=PostgreSQL;Data Source=\"postgresql://till1@backoffice/shop\""},
      {"postgres://backoffice:5433/shop?sslmode=require", true,
       "Provider=PostgreSQL;Data Source=\"postgres://backoffice:5433/shop?sslmode=require\""},
      {"host=backoffice dbname=shop user=till1", true,
       "Provider=PostgreSQL;Data Source=\"host=backoffice dbname=shop user=till1\""},
      {" service = shop", true, "Provider=PostgreSQL;Data Source=\" service = shop\""},
      {"/srv/shop/db2.mdb", false,
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/srv/shop/db2.mdb\";Persist Security "
       "Info=False"},
      {"colour=red.mdb", false,
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"colour=red.mdb\";Persist Security "
       "Info=False"},
      {"a \"quoted\" name.mdb", false,
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a \"\"quoted\"\" name.mdb\";Persist "
       "Security Info=False"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::IsServerLocation(c.location), c.server) << c.location;
    EXPECT_EQ(engine::ConnectionStringForLocation(c.location), c.connectionString);
  }
}

}  // namespace
