// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// salesdb create URI and salesdb copy SOURCE TARGET against the test server: a shop's db2.mdb
// moves to the server and back with every value equal and the row order kept; tables that
// exist are never overwritten; a location holding a password is refused without showing it.
#include <string>
#include <vector>

#include "tests/server/ServerFixture.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

// Runs salesdb with `arguments`, standard error with the output.
testsupport::ProgramRun Salesdb(const std::vector<std::string>& arguments) {
  return testsupport::RunProgram(SALESDB_PATH, arguments);
}

class CopyTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    admin->Exec("DROP TABLE product100, \"Sale110\"");
  }
  testsupport::TempDir dir;
};

TEST_F(CopyTest, AShopsFileMovesToTheServerAndBackWithEveryValueEqual) {
  const std::string original = dir.File("db2.mdb");
  ASSERT_EQ(Salesdb({"create", original}).exitCode, 0);
  const testsupport::ProgramRun there = Salesdb({"copy", original, Location()});
  ASSERT_EQ(there.exitCode, 0) << there.output;
  EXPECT_EQ(there.output,
            "product100: 38 rows copied and checked\nSale110: 320 rows copied and checked\n");
  EXPECT_EQ(admin->Column("SELECT count(*) FROM \"Sale110\""), std::vector<std::string>{"320"});

  const std::string back = dir.File("back.mdb");
  const testsupport::ProgramRun returned = Salesdb({"copy", Location(), back});
  ASSERT_EQ(returned.exitCode, 0) << returned.output;
  for (const char* table : {"product100", "Sale110"}) {
    const std::string sql = std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid";
    EXPECT_EQ(testsupport::Sqlite(back).Rows(sql), testsupport::Sqlite(original).Rows(sql))
        << table;
  }
  // The program's own view of the server's rows is the file's, in the same order.
  auto fromFile = engine::Connection::Open(ServerConnectionString(Location()))
                      ->Execute("Select * from Sale110");
  EXPECT_EQ(fromFile->First(3).at(2).values,
            engine::Connection::Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + original)
                ->Execute("Select * from Sale110")
                ->First(3)
                .at(2)
                .values);
}

TEST_F(CopyTest, TablesThatExistAreNeverOverwritten) {
  const std::string original = dir.File("db2.mdb");
  ASSERT_EQ(Salesdb({"create", original}).exitCode, 0);
  admin->Exec("CREATE TABLE \"Sale110\" (kept text)");
  admin->Exec("INSERT INTO \"Sale110\" VALUES ('mine')");
  const testsupport::ProgramRun refused = Salesdb({"copy", original, Location()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "salesdb: The table 'Sale110' exists already in the database '" +
                                database_ + "' on server '" + Server().SocketFolder().string() +
                                ":5432'; salesdb copy never overwrites a table, so nothing "
                                "was copied\n");
  EXPECT_EQ(admin->Column("SELECT kept FROM \"Sale110\""), std::vector<std::string>{"mine"});
  EXPECT_EQ(admin->Column("SELECT count(*) FROM pg_class WHERE relname = 'product100'"),
            std::vector<std::string>{"0"});
  // Nor is a file.
  const testsupport::ProgramRun fileRefused = Salesdb({"copy", Location(), original});
  EXPECT_EQ(fileRefused.exitCode, 1);
}

TEST_F(CopyTest, CreateWritesTheDemoOnTheServer) {
  const testsupport::ProgramRun created = Salesdb({"create", Location()});
  ASSERT_EQ(created.exitCode, 0) << created.output;
  EXPECT_NE(created.output.find("38 products, 320 sales"), std::string::npos);
  EXPECT_EQ(admin->Column("SELECT count(*) FROM product100"), std::vector<std::string>{"38"});
  const testsupport::ProgramRun password = Salesdb(
      {"create", "postgresql://postgres:hunter2@/shop?host=" + Server().SocketFolder().string()});
  EXPECT_EQ(password.exitCode, 1);
  EXPECT_EQ(password.output.find("hunter2"), std::string::npos) << password.output;
  EXPECT_NE(password.output.find("holds a password"), std::string::npos) << password.output;
}

// salesdb creates, fills and finds its tables in the one schema the location names (public
// unless sales_schema= names another), never along the search path.
TEST_F(CopyTest, CopiesIntoTheSchemaTheLocationNames) {
  const std::string original = dir.File("shop.mdb");
  ASSERT_EQ(Salesdb({"create", original}).exitCode, 0);
  admin->Exec("CREATE SCHEMA branch2");
  const testsupport::ProgramRun there =
      Salesdb({"copy", original, Location() + " sales_schema=branch2"});
  ASSERT_EQ(there.exitCode, 0) << there.output;
  EXPECT_EQ(admin->Column("SELECT count(*) FROM branch2.\"Sale110\""),
            std::vector<std::string>{"320"});
  EXPECT_EQ(admin->Column("SELECT count(*) FROM pg_tables WHERE schemaname = 'public' AND "
                          "tablename IN ('product100', 'Sale110')"),
            std::vector<std::string>{"0"});
  const std::string back = dir.File("back.mdb");
  const testsupport::ProgramRun returned =
      Salesdb({"copy", Location() + " sales_schema=branch2", back});
  ASSERT_EQ(returned.exitCode, 0) << returned.output;
  EXPECT_NE(returned.output.find("Sale110: 320 rows copied and checked"), std::string::npos)
      << returned.output;
}

// However a location carries a password, salesdb refuses it before connecting and never
// writes the password out, whether it reads the location as the source or the target.
TEST_F(CopyTest, NoFormOfPasswordIsShown) {
  const std::string socket = Server().SocketFolder().string();
  const std::string locations[] = {
      "PostgreSQL://postgres:hunter2@/shop?host=" + socket,
      "  postgres://postgres:hunter2@/shop?host=" + socket,
      "password=hunter2 host=" + socket + " dbname=shop",
      "host=" + socket + " dbname=shop sslpassword=hunter2",
      "dbname=postgresql://postgres:hunter2@/shop?host=" + socket,
  };
  const std::string file = dir.File("shop.mdb");
  ASSERT_EQ(Salesdb({"create", file}).exitCode, 0);
  for (const std::string& location : locations) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"create", location},
          std::vector<std::string>{"copy", file, location},
          std::vector<std::string>{"copy", location, dir.File("back.mdb")}}) {
      const testsupport::ProgramRun run = Salesdb(command);
      EXPECT_EQ(run.exitCode, 1) << command[0] << " " << location << ": " << run.output;
      EXPECT_EQ(run.output.find("hunter2"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("holds a password"), std::string::npos) << run.output;
    }
  }
}

}  // namespace
}  // namespace servertest
