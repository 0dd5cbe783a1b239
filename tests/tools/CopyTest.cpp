// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// salesdb create URI, salesdb copy SOURCE TARGET and salesdb upgrade URI against the test
// server: a shop's db2.mdb moves to the server and back with every value equal and the row
// order kept; tables that exist are never overwritten; tables made before the row key get it;
// the tables are found in the schema the location names; a location holding a password, in any
// form, is refused without showing it.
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
  // The lookups' key has its index on the server, as the till's first screen needs it.
  EXPECT_EQ(admin->Column("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public' AND "
                          "tablename = 'product100' AND indexdef LIKE '%(product_no)'"),
            std::vector<std::string>{"1"});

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

// Tables made before the row key get the column, unique, their rows keeping null; running it
// again changes nothing, tables salesdb makes now have it already, and the file copied back
// from the server has no such column.
TEST_F(CopyTest, UpgradeGivesTablesMadeBeforeTheRowKeyTheKey) {
  admin->Exec(testsupport::SalesTablesSql({.server = true, .rowKey = false}));
  admin->Exec("INSERT INTO \"Sale110\" (sale_no) VALUES ('S-1'), ('S-2')");
  const std::string keyColumns =
      "SELECT c.relname || ' ' || format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
      "JOIN pg_class c ON c.oid = a.attrelid WHERE a.attname = 'sales_row_key' AND "
      "c.relname IN ('product100', 'Sale110') ORDER BY c.relname";
  EXPECT_TRUE(admin->Column(keyColumns).empty());

  const testsupport::ProgramRun upgraded = Salesdb({"upgrade", Location()});
  ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output;
  EXPECT_EQ(upgraded.output,
            "Sale110: key column sales_row_key added\n"
            "product100: key column sales_row_key added\n");
  EXPECT_EQ(admin->Column(keyColumns),
            (std::vector<std::string>{"Sale110 uuid", "product100 uuid"}));
  EXPECT_EQ(admin->Column("SELECT count(*) FROM \"Sale110\" WHERE sales_row_key IS NULL"),
            std::vector<std::string>{"2"});
  admin->Exec(
      "UPDATE \"Sale110\" SET sales_row_key = '00000000-0000-4000-8000-000000000001' "
      "WHERE sale_no = 'S-1'");
  EXPECT_NE(testsupport::ErrorOf([&] {
              admin->Exec(
                  "INSERT INTO \"Sale110\" (sales_row_key) VALUES "
                  "('00000000-0000-4000-8000-000000000001')");
            }).find("duplicate key"),
            std::string::npos)
      << "the key is unique";

  const testsupport::ProgramRun again = Salesdb({"upgrade", Location()});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(again.output,
            "Sale110: has its key column sales_row_key already\n"
            "product100: has its key column sales_row_key already\n");

  admin->Exec("DROP TABLE product100, \"Sale110\"");
  ASSERT_EQ(Salesdb({"create", Location()}).exitCode, 0);
  EXPECT_EQ(Salesdb({"upgrade", Location()}).output,
            "Sale110: has its key column sales_row_key already\n"
            "product100: has its key column sales_row_key already\n");
  const std::string back = dir.File("back.mdb");
  ASSERT_EQ(Salesdb({"copy", Location(), back}).exitCode, 0);
  testsupport::Sqlite file(back);
  EXPECT_EQ(file.Value("SELECT count(*) FROM pragma_table_info('Sale110') WHERE name LIKE "
                       "'sales_row%'"),
            "0");
}

// An upgrade that finds no table of the tools, or is given a file, changes nothing.
TEST_F(CopyTest, UpgradeRefusesWhatItCannotUpgrade) {
  const testsupport::ProgramRun empty = Salesdb({"upgrade", Location()});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.output, "salesdb: The schema 'public' of the database '" + database_ +
                              "' on server '" + Server().SocketFolder().string() +
                              ":5432' holds no table with the column sales_row_id (made by "
                              "salesdb create or salesdb copy); nothing was changed\n");
  const testsupport::ProgramRun file = Salesdb({"upgrade", dir.File("db2.mdb")});
  EXPECT_EQ(file.exitCode, 2);
  EXPECT_EQ(file.output,
            "salesdb: upgrade takes one server URI (postgresql://... or key=value)\n"
            "Try 'salesdb --help' for more information.\n");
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
