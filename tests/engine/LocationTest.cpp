// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The database a user names at start-up: a server location or a file path, and the
// connection string each one opens.
#include <gtest/gtest.h>

#include "engine/Connection.h"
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
      {" service = shop", true, "Provider=PostgreSQL;Data Source=\"service = shop\""},
      // A password first, a scheme in capitals, blanks around: still a server's location, so
      // it never goes to the file provider, whose messages quote a path whole.
      {"password=pw host=backoffice dbname=shop", true,
       "Provider=PostgreSQL;Data Source=\"password=pw host=backoffice dbname=shop\""},
      {"PostgreSQL://till1:pw@backoffice/shop", true,
       "Provider=PostgreSQL;Data Source=\"postgresql://till1:pw@backoffice/shop\""},
      {"\tpostgresql://till1@backoffice/shop \n", true,
       "Provider=PostgreSQL;Data Source=\"postgresql://till1@backoffice/shop\""},
      {"sslmode=require host=backoffice", true,
       "Provider=PostgreSQL;Data Source=\"sslmode=require host=backoffice\""},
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

// However a location carries a password, opening it fails without showing it: a location
// that holds one is refused before anything is sent, and its name in the message is written
// without it. (Port 1 on this machine answers nobody, so nothing is ever sent.)
TEST(LocationTest, OpeningALocationNeverShowsItsPassword) {
  const char* locations[] = {
      "postgresql://till1:s3cret@127.0.0.1:1/shop",
      "PostgreSQL://till1:s3cret@127.0.0.1:1/shop",
      "  postgres://till1:s3cret@127.0.0.1:1/shop  ",
      "postgresql://127.0.0.1:1/shop?password=s3cret",
      "password=s3cret host=127.0.0.1 port=1 dbname=shop",
      " password = 's3cret' host=127.0.0.1 port=1",
      "host=127.0.0.1 port=1 sslpassword=s3cret",
      "dbname=postgresql://till1:s3cret@127.0.0.1:1/shop",
      "host=127.0.0.1 port=1 dbname='host=127.0.0.1 password=s3cret'",
  };
  for (const char* location : locations) {
    std::string message = "<opened>";
    try {
      engine::Connection::Open(engine::ConnectionStringForLocation(location));
    } catch (const engine::Error& error) {
      message = error.what();
    }
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << location << ": " << message;
    EXPECT_NE(message.find("holds a password"), std::string::npos) << location << ": " << message;
  }
}

}  // namespace
