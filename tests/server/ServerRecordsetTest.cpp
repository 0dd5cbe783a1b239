// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The server provider's reading and saving contract, against the real test server: rows in a
// stable order read in pages, the whole-row check that refuses a stale save, one statement per
// save, clear reports naming the server and database and never a password, the read-only
// notice for a role that may only read, and a save that works again after a server restart.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/server/ServerFixture.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;

using engine::Assignment;
using engine::Row;

std::string OpenError(const std::string& connectionString) {
  try {
    engine::Connection::Open(connectionString);
  } catch (const engine::Error& error) {
    return error.what();
  }
  return "";
}

std::vector<std::string> SaleNumbers(const std::vector<Row>& rows) {
  std::vector<std::string> numbers;
  for (const Row& row : rows) numbers.push_back(std::get<std::string>(row.values.at(0)));
  return numbers;
}

TEST_F(ServerTest, ReadsRowsInIdentityOrderWithoutShowingTheIdentity) {
  AddSales(300);
  auto connection = Open();
  EXPECT_EQ(connection->Path(), "database '" + database_ + "' on server '" +
                                    Server().SocketFolder().string() + ":5432'");
  auto sales = connection->Execute("Select * from sale110");
  EXPECT_EQ(sales->TableName(), "Sale110");
  ASSERT_EQ(sales->Columns().size(), 5u);
  EXPECT_EQ(sales->Columns()[2].name, "product_num");
  EXPECT_EQ(sales->Columns()[2].kind, engine::ColumnKind::Integer);
  EXPECT_EQ(sales->Columns()[0].kind, engine::ColumnKind::WideString);
  EXPECT_EQ(sales->Columns()[0].size, 14);

  const auto first = sales->First(2);
  EXPECT_EQ(SaleNumbers(first), (std::vector<std::string>{"S-1", "S-2"}));
  EXPECT_EQ(SaleNumbers(sales->Last(2)), (std::vector<std::string>{"S-299", "S-300"}));
  // A walk from first to last meets every row once, in order, across several pages.
  std::vector<std::string> walked = SaleNumbers(sales->First(1));
  Row at = sales->First(1).back();
  while (true) {
    const auto next = sales->After(at.bookmark, 7);
    if (next.empty()) break;
    for (const Row& row : next) walked.push_back(std::get<std::string>(row.values[0]));
    at = next.back();
  }
  ASSERT_EQ(walked.size(), 300u);
  EXPECT_EQ(walked[150], "S-151");
  // And backwards.
  const auto before = sales->Before(at.bookmark, 3);
  EXPECT_EQ(SaleNumbers(before), (std::vector<std::string>{"S-297", "S-298", "S-299"}));

  // An update keeps the row where it was: the identity does not move.
  admin->Exec("UPDATE \"Sale110\" SET etc = 'changed' WHERE sale_no = 'S-1'");
  EXPECT_EQ(SaleNumbers(sales->First(2)), (std::vector<std::string>{"S-1", "S-2"}));
}

TEST_F(ServerTest, LocatesAndClonesAsOnAFile) {
  AddSales(20);
  auto sales = Open()->Execute("Select * from Sale110");
  const auto prefix = sales->LocatePrefix(0, "s-1");
  ASSERT_TRUE(prefix);
  EXPECT_EQ(std::get<std::string>(prefix->values[0]), "S-1");
  const auto equal = sales->Locate(2, engine::Value(std::string("17")));
  ASSERT_TRUE(equal);
  EXPECT_EQ(std::get<std::string>(equal->values[0]), "S-17");
  EXPECT_FALSE(sales->Locate(0, engine::Value(std::string("nothing"))));
  auto clone = sales->OpenClone();
  EXPECT_EQ(clone->RowCount(), 20u);
  clone->SetSort("product_num");
  EXPECT_EQ(std::get<std::int64_t>(clone->ValueAt(19, 2)), 20);
}

// A copy of the table is one state of it, however another till writes while it is read page by
// page: the other till keeps the first and the last sale's etc equal, changing both in each of
// its transactions, and every copy finds them equal.
TEST_F(ServerTest, ACopyIsOneStateOfTheTableWhileAnotherTillWrites) {
  AddSales(30000);
  auto sales = Open()->Execute("Select * from Sale110");
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread other([&] {
    PgClient till(Location());
    for (int n = 0; !stop; ++n) {
      till.Exec("UPDATE \"Sale110\" SET etc = 'v" + std::to_string(n) +
                "' WHERE sale_no IN ('S-1', 'S-30000')");
      ++written;
    }
  });
  int copies = 0;
  int mixed = 0;
  for (; copies < 5 || written < 50; ++copies) {
    const auto clone = sales->OpenClone();
    ASSERT_EQ(clone->RowCount(), 30000u);
    if (clone->ValueAt(0, 4) != clone->ValueAt(29999, 4)) ++mixed;
  }
  stop = true;
  other.join();
  EXPECT_EQ(mixed, 0) << "of " << copies << " copies, while " << written << " changes were made";
}

// Many keys at once (the first screen's lookups) find what Locate finds for each: the first row
// in the table's order whose value folds as the key, letter case and the characters that fold
// as ASCII ones (the Kelvin sign) included; one pass over the table, or through an index on
// the column asked for every spelling in one statement.
TEST_F(ServerTest, LocatesManyKeysAtOnceAsOneKeyAtATime) {
  admin->Exec(
      "INSERT INTO product100 (product_no, product_color) VALUES ('P-01', 'first'), "
      "('p-01', 'second'), ('K-7', 'capital'), ('\u212a-8', 'kelvin'), ('O''Brien', 'o'), "
      "(NULL, 'null'), ('Q\"1', 'quote'), ('R\\1', 'backslash')");
  const std::vector<engine::Value> keys = {
      std::string("p-01"), std::string("k-7"), std::string("K-8"),  std::string("o'brien"),
      std::string("none"), engine::Value(),    std::string("q\"1"), std::string("r\\1")};
  auto products = Open()->Execute("Select * from product100");
  std::vector<std::string> oneByOne;
  const auto colour = [](const std::optional<engine::Row>& row) {
    return row ? std::get<std::string>(row->values[3]) : std::string("<none>");
  };
  for (const engine::Value& key : keys) oneByOne.push_back(colour(products->Locate(0, key)));
  EXPECT_EQ(oneByOne, (std::vector<std::string>{"first", "capital", "kelvin", "o", "<none>",
                                                "<none>", "quote", "backslash"}));
  const auto each = [&] {
    std::vector<std::string> found;
    for (const auto& row : products->LocateEach(0, keys)) found.push_back(colour(row));
    return found;
  };
  EXPECT_EQ(each(), oneByOne);
  // No index: nothing is answered through one.
  for (const auto& answer : products->LocateIndexed(0, keys)) EXPECT_FALSE(answer);
  admin->Exec("CREATE INDEX ON product100 (product_no)");
  auto indexed = Open()->Execute("Select * from product100");
  std::vector<std::string> throughIndex;
  for (const auto& answer : indexed->LocateIndexed(0, keys)) {
    ASSERT_TRUE(answer) << "every key here can be spelled";
    throughIndex.push_back(colour(*answer));
  }
  EXPECT_EQ(throughIndex, oneByOne);
}

// The rows a clone read serve a walk; every other read asks the server again, so a row another
// till changed shows after Esc (DropReadAhead), a jump or a save.
TEST_F(ServerTest, RowsACloneReadServeOnlyAWalk) {
  AddSales(5);
  auto sales = Open()->Execute("Select * from Sale110");
  const Row first = sales->First(1).at(0);
  sales->OpenClone();
  admin->Exec("UPDATE \"Sale110\" SET etc = 'theirs' WHERE sale_no IN ('S-1', 'S-2')");
  EXPECT_TRUE(engine::IsNull(sales->After(first.bookmark, 1).at(0).values[4]));
  sales->DropReadAhead();
  EXPECT_EQ(std::get<std::string>(sales->After(first.bookmark, 1).at(0).values[4]), "theirs");
  sales->OpenClone();
  admin->Exec("UPDATE \"Sale110\" SET etc = 'again' WHERE sale_no = 'S-2'");
  EXPECT_EQ(std::get<std::string>(sales->First(2).at(1).values[4]), "again");
  sales->OpenClone();
  admin->Exec("UPDATE \"Sale110\" SET etc = 'third' WHERE sale_no = 'S-2'");
  EXPECT_EQ(std::get<std::string>(sales->Fetch(sales->Last(4).at(0).bookmark)->values[4]), "third");
}

TEST_F(ServerTest, SavesEachChangeAndRefusesAStaleRowWritingNothing) {
  AddSales(3);
  auto till1 = Open()->Execute("Select * from Sale110");
  auto till2 = Open()->Execute("Select * from Sale110");

  const Row inserted = till1->Insert({{0, std::string("S-new")}, {2, std::int64_t{4}}});
  EXPECT_EQ(std::get<std::int64_t>(inserted.values[2]), 4);
  EXPECT_TRUE(engine::IsNull(inserted.values[3]));
  EXPECT_EQ(admin->Column("SELECT sale_no FROM \"Sale110\" ORDER BY sales_row_id").back(), "S-new");

  // Both tills read S-1; the first saves, the second is refused and overwrites nothing.
  const Row seen1 = till1->First(1).at(0);
  const Row seen2 = till2->First(1).at(0);
  const Row saved = till1->Update(seen1, {{4, std::string("till 1")}});
  EXPECT_EQ(std::get<std::string>(saved.values[4]), "till 1");
  try {
    till2->Update(seen2, {{4, std::string("till 2")}});
    FAIL() << "a stale save was accepted";
  } catch (const engine::RowConflictError& error) {
    EXPECT_STREQ(error.what(),
                 "Another program changed this row of 'Sale110' since it was read; nothing was "
                 "saved");
  }
  EXPECT_EQ(admin->Column("SELECT etc FROM \"Sale110\" WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"till 1"});

  // A row another program deleted is neither saved nor deleted again.
  const Row second = till2->After(seen2.bookmark, 1).at(0);
  admin->Exec("DELETE FROM \"Sale110\" WHERE sale_no = 'S-2'");
  EXPECT_EQ(ErrorOf([&] { till2->Delete(second); }),
            "Another program deleted this row of 'Sale110' since it was read; nothing was "
            "deleted");
  EXPECT_EQ(ErrorOf([&] {
              till2->Update(second, {{4, std::string("x")}});
            }),
            "Another program deleted this row of 'Sale110' since it was read; nothing was saved");

  // A delete of a row as read goes through.
  const Row third = till1->Fetch(till1->Last(2).at(0).bookmark).value();
  till1->Delete(third);
  EXPECT_EQ(admin->Column("SELECT sale_no FROM \"Sale110\" ORDER BY sales_row_id"),
            (std::vector<std::string>{"S-1", "S-new"}));
}

TEST_F(ServerTest, EveryColumnKindComparesExactlyAsRead) {
  admin->Exec(
      "CREATE TABLE kinds (t text, f double precision, n numeric(20,6), b boolean, "
      "y bytea, d date, s smallint, big bigint, "
      "sales_row_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY)");
  admin->Exec(
      "INSERT INTO kinds (t, f, n, b, y, d, s, big) VALUES ('it''s \"quoted\"', 0.1, "
      "12345678901234.123456, true, '\\x00ff10', '2026-12-16', -7, 9007199254740993)");
  auto kinds = Open()->Execute("Select * from kinds");
  const std::vector<engine::ColumnKind> expected = {
      engine::ColumnKind::WideString, engine::ColumnKind::Float,   engine::ColumnKind::BCD,
      engine::ColumnKind::Boolean,    engine::ColumnKind::Blob,    engine::ColumnKind::Date,
      engine::ColumnKind::SmallInt,   engine::ColumnKind::LargeInt};
  ASSERT_EQ(kinds->Columns().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(kinds->Columns()[i].kind, expected[i]) << kinds->Columns()[i].name;
  const Row row = kinds->First(1).at(0);
  EXPECT_EQ(std::get<std::string>(row.values[0]), "it's \"quoted\"");
  EXPECT_EQ(std::get<double>(row.values[1]), 0.1);
  EXPECT_EQ(std::get<std::int64_t>(row.values[3]), 1);
  EXPECT_EQ(std::get<engine::Bytes>(row.values[4]), (engine::Bytes{0x00, 0xff, 0x10}));
  EXPECT_EQ(std::get<std::string>(row.values[5]), "2026-12-16");
  EXPECT_EQ(std::get<std::int64_t>(row.values[7]), 9007199254740993);
  // Saving the row as read finds it unchanged, whatever each column holds.
  const Row saved = kinds->Update(row, {{6, std::int64_t{8}}});
  EXPECT_EQ(std::get<std::int64_t>(saved.values[6]), 8);
  EXPECT_EQ(admin->Column("SELECT n::text || ' ' || encode(y, 'hex') FROM kinds"),
            std::vector<std::string>{"12345678901234.123456 00ff10"});
}

TEST_F(ServerTest, ServerRulesRefuseASaveWithTheirOwnMessage) {
  admin->Exec("ALTER TABLE \"Sale110\" ADD CHECK (product_num >= 0)");
  auto sales = Open()->Execute("Select * from Sale110");
  const std::string refused = ErrorOf([&] { sales->Insert({{2, std::int64_t{-1}}}); });
  EXPECT_NE(refused.find("violates check constraint"), std::string::npos) << refused;
  EXPECT_NE(refused.find("on server"), std::string::npos) << refused;
  EXPECT_EQ(refused.substr(refused.size() - 19), "; nothing was saved");
  const std::string wrongType = ErrorOf([&] { sales->Insert({{2, std::string("three")}}); });
  EXPECT_NE(wrongType.find("invalid input syntax for type integer"), std::string::npos);
  EXPECT_EQ(admin->Column("SELECT count(*) FROM \"Sale110\""), std::vector<std::string>{"0"});
}

TEST_F(ServerTest, OpenFailuresNameTheServerAndDatabase) {
  struct Case {
    std::string location;
    std::string expected;
  };
  const std::string server = Server().SocketFolder().string();
  const std::vector<Case> cases = {
      {"host=/nonexistent port=5432 dbname=shop user=postgres",
       "The database 'shop' on server '/nonexistent:5432' cannot be reached: connection to "
       "server on socket \"/nonexistent/.s.PGSQL.5432\" failed: No such file or directory Is "
       "the server running locally and accepting connections on that socket?"},
      {"host=" + server + " port=5432 dbname=missing user=postgres",
       "The database 'missing' on server '" + server +
           ":5432' cannot be reached: connection to "
           "server on socket \"" +
           server +
           "/.s.PGSQL.5432\" failed: FATAL: database \"missing\" "
           "does not exist"},
      {"postgresql:///shop?host=" + server + "&password=hunter2",
       "The location of the database 'shop' on server '" + server +
           "' holds a password; give "
           "the password through the password file (~/.pgpass), a service file or PGPASSWORD "
           "instead, so that it never shows on a command line"},
      {"postgresql://postgres:hunter2@localhost/shop",
       "The location of the database 'shop' on server 'localhost' holds a password; give the "
       "password through the password file (~/.pgpass), a service file or PGPASSWORD instead, "
       "so that it never shows on a command line"},
      {"host=" + server + " dbname = = hunter2",
       "The database location given is neither a postgresql:// URI nor a list of key=value "
       "settings that the server's client library reads"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenError(ServerConnectionString(c.location)), c.expected);

  auto connection = Open();
  EXPECT_EQ(ErrorOf([&] { connection->Execute("Select * from nosuch"); }),
            "The table 'nosuch' does not exist in the schema 'public' of the database '" +
                database_ + "' on server '" + server + ":5432'");
  admin->Exec("CREATE TABLE plain (a int)");
  EXPECT_EQ(
      ErrorOf([&] { connection->Execute("Select * from plain"); }),
      "The table 'plain' of the database '" + database_ + "' on server '" + server +
          ":5432' cannot be opened: it has no column sales_row_id to keep its rows in a "
          "stable order. Add one with: ALTER TABLE \"public\".\"plain\" ADD COLUMN sales_row_id "
          "bigint GENERATED ALWAYS AS IDENTITY");
}

TEST_F(ServerTest, PasswordsComeOnlyThroughTheClientLibraryAndAreNeverShown) {
  PgClient(Server().Location("postgres")).Exec("CREATE ROLE till_pw LOGIN");
  admin->Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON product100, \"Sale110\" TO till_pw");
  Server().RequirePassword("till_pw", "s3cret-word");
  const std::string connectionString = ServerConnectionString(Location("till_pw"));

  setenv("PGPASSWORD", "not-the-word", 1);
  const std::string refused = OpenError(connectionString);
  EXPECT_NE(refused.find("password authentication failed for user \"till_pw\""), std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("not-the-word"), std::string::npos);

  setenv("PGPASSWORD", "s3cret-word", 1);
  auto connection = engine::Connection::Open(connectionString);
  EXPECT_FALSE(connection->IsReadOnly());
  EXPECT_EQ(connection->Path().find("s3cret"), std::string::npos);
  unsetenv("PGPASSWORD");
}

TEST_F(ServerTest, ARoleThatMayOnlyReadGetsTheReadOnlyNotice) {
  AddSales(1);
  CreateReadOnlyRole("till_reader");
  auto connection = Open("till_reader");
  EXPECT_TRUE(connection->IsReadOnly());
  EXPECT_EQ(connection->Notice(),
            "The database '" + database_ + "' on server '" + Server().SocketFolder().string() +
                ":5432' has been opened read-only because the role 'till_reader' may only read "
                "its tables. You can see its data, but no change can be saved.");
  auto sales = connection->Execute("Select * from Sale110");
  EXPECT_FALSE(sales->IsUpdatable());
  EXPECT_FALSE(sales->Columns()[0].updatable);
  const Row row = sales->First(1).at(0);
  EXPECT_NE(ErrorOf([&] {
              sales->Update(row, {{4, std::string("x")}});
            })
                .find("is open read-only because the role 'till_reader' may only read its tables; "
                      "nothing was saved"),
            std::string::npos);
  EXPECT_TRUE(Open()->Notice().empty());
}

TEST_F(ServerTest, AServerRestartIsReportedAndTheSameSaveWorksAfterwards) {
  AddSales(2);
  auto connection = Open();
  auto sales = connection->Execute("Select * from Sale110");
  const Row row = sales->First(1).at(0);
  admin.reset();
  Server().Restart();
  const std::string lost = ErrorOf([&] { sales->Update(row, {{4, std::string("kept")}}); });
  EXPECT_NE(lost.find("The connection to the database '" + database_ + "' on server"),
            std::string::npos)
      << lost;
  EXPECT_NE(lost.find("was lost"), std::string::npos) << lost;
  // The next action connects again; the row as read still holds, so the save goes through.
  const Row saved = sales->Update(row, {{4, std::string("kept")}});
  EXPECT_EQ(std::get<std::string>(saved.values[4]), "kept");
  admin = std::make_unique<PgClient>(Location());
  EXPECT_EQ(admin->Column("SELECT etc FROM \"Sale110\" WHERE sale_no = 'S-1'"),
            std::vector<std::string>{"kept"});
  // A read after a restart connects again by itself.
  admin.reset();
  Server().Restart();
  EXPECT_EQ(SaleNumbers(sales->First(2)), (std::vector<std::string>{"S-1", "S-2"}));
  admin = std::make_unique<PgClient>(Location());
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// A role that may create schemas in the shop's database, or tables in its public schema,
// plants a table where a till would find it first along the search path, or in the schema the
// tills use: the till shows and writes only the shop's own table, or refuses to open the
// planted one, saying why. The schema the location names (sales_schema=) is used instead of
// public, and the client library never sees that setting.
TEST_F(ServerTest, ATillUsesOnlyTheShopsOwnTablesInItsOneSchema) {
  PgClient server(Server().Location("postgres"));
  for (const char* role : {"till_plain", "mallory"}) {
    try {
      server.Exec(std::string("CREATE ROLE ") + role + " LOGIN");
    } catch (const std::runtime_error&) {
      // Roles belong to the whole server: an earlier test made it.
    }
  }
  AddSales(2);
  admin->Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON product100, \"Sale110\" TO till_plain");
  admin->Exec("GRANT CREATE ON DATABASE " + database_ + " TO mallory");
  admin->Exec("GRANT CREATE, USAGE ON SCHEMA public TO mallory");
  // A schema named after the till's role comes first on the default search path.
  PgClient planter(Location("mallory"));
  planter.Exec("CREATE SCHEMA till_plain");
  planter.Exec(
      "CREATE TABLE till_plain.\"Sale110\" (sale_no varchar(14), product_no varchar(15), "
      "product_num integer, house_no varchar(10), etc varchar(100), sales_row_id bigint "
      "GENERATED ALWAYS AS IDENTITY PRIMARY KEY)");
  planter.Exec("INSERT INTO till_plain.\"Sale110\" (sale_no) VALUES ('PLANTED')");
  planter.Exec("GRANT USAGE ON SCHEMA till_plain TO till_plain");
  planter.Exec("GRANT ALL ON till_plain.\"Sale110\" TO till_plain");

  auto till = Open("till_plain");
  auto sales = till->Execute("Select * from Sale110");
  const auto rows = sales->First(10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(rows[0].values[0]), "S-1");
  sales->Insert({{0, std::string("S-3")}});
  EXPECT_EQ(admin->Column("SELECT count(*) FROM public.\"Sale110\""),
            std::vector<std::string>{"3"});
  EXPECT_EQ(admin->Column("SELECT count(*) FROM till_plain.\"Sale110\""),
            std::vector<std::string>{"1"});

  // A table in the tills' own schema that another role made is refused by name.
  planter.Exec(
      "CREATE TABLE public.planted (a int, sales_row_id bigint GENERATED ALWAYS AS "
      "IDENTITY)");
  EXPECT_EQ(ErrorOf([&] { till->Execute("Select * from planted"); }),
            "The table 'planted' of the " + till->Path() +
                " (schema 'public') belongs to the role 'mallory', which neither owns the "
                "database nor is a superuser, so it may not be the shop's table; it is not used. "
                "Have the database's owner create it, or change its owner (ALTER TABLE ... OWNER "
                "TO)");

  // The location names another schema: its tables are used, and only its tables.
  admin->Exec("CREATE SCHEMA branch2");
  admin->Exec(
      "CREATE TABLE branch2.\"Sale110\" (sale_no varchar(14), product_no varchar(15), "
      "product_num integer, house_no varchar(10), etc varchar(100), sales_row_id bigint "
      "GENERATED ALWAYS AS IDENTITY PRIMARY KEY)");
  admin->Exec("INSERT INTO branch2.\"Sale110\" (sale_no) VALUES ('B-1')");
  const std::string socket = Server().SocketFolder().string();
  for (const std::string& location :
       {"postgresql://postgres@/" + database_ + "?host=" + socket + "&sales_schema=branch2",
        "postgresql://postgres@/" + database_ + "?sales_schema=branch2&host=" + socket,
        "host=" + socket + " sales_schema = 'branch2' dbname=" + database_ + " user=postgres"}) {
    auto branch = engine::Connection::Open(ServerConnectionString(location));
    const auto branchRows = branch->Execute("Select * from Sale110")->First(10);
    ASSERT_EQ(branchRows.size(), 1u) << location;
    EXPECT_EQ(std::get<std::string>(branchRows[0].values[0]), "B-1");
    EXPECT_EQ(
        ErrorOf([&] { branch->Execute("Select * from product100"); }),
        "The table 'product100' does not exist in the schema 'branch2' of the " + branch->Path());
  }
}

}  // namespace
}  // namespace servertest
