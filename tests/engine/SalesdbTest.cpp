/*
 * Runs the salesdb program through the shell and checks its exit codes and the files it leaves
 * behind. A test works in its own TempDir and reads the results back through RawDb; the demo
 * database is also opened through engine::Connection. The tests expect 0 for success, 1 when the
 * target exists or its folder is missing, and 2 for wrong arguments.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "Fixture.h"
#include "engine/Connection.h"

namespace {

using enginetest::RawDb;
using enginetest::TempDir;

// Runs salesdb with `arguments` (already quoted for the shell); returns its exit code.
int RunSalesdb(const std::string& arguments) {
  const std::string command = std::string(SALESDB_PATH) + " " + arguments + " >/dev/null 2>&1";
  // system() returns a wait status, not the exit code, so it must be unpacked. A child that did
  // not exit normally gives -1, which no test expects.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces and other shell characters in the path literal; the path itself must
// hold no single quote.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

TEST(Salesdb, CreatesTheDemoDatabase) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  // ASSERT ends the test here on failure, since the queries below need the file.
  ASSERT_EQ(RunSalesdb("create " + Quoted(path)), 0);
  RawDb db(path);
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100"), "38");
  EXPECT_EQ(db.Value("SELECT count(*) FROM Sale110"), "320");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE suggest_price < 0"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE suggest_price IS NULL"), "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE product_no = 'O''BRIEN-1'"), "1");
  // The cast makes length() count bytes instead of characters.
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE length(CAST(product_color AS BLOB))"
                     " > 30"),
            "1");
  EXPECT_EQ(db.Value("SELECT count(*) FROM product100 WHERE product_color = 'Красный'"), "1");
  // NULLs are filtered out of the subquery because NOT IN over a list holding a NULL is never
  // true, which would make the count 0.
  EXPECT_NE(db.Value("SELECT count(*) FROM Sale110 WHERE product_no NOT IN "
                     "(SELECT product_no FROM product100 WHERE product_no IS NOT NULL)"),
            "0");
  EXPECT_NE(db.Value("SELECT count(*) FROM Sale110 WHERE product_no IS NULL"), "0");
  EXPECT_NE(db.Value("SELECT count(*) FROM Sale110 WHERE product_num IS NULL"), "0");

  // The program's own view of it: the columns and kinds its fields bind to.
  auto connection = engine::Connection::Open(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\db2.mdb;Persist Security Info=False",
      dir.Path());
  for (const char* table : {"product100", "Sale110"}) {
    auto rows = connection->Execute(std::string("Select * from ") + table + "\r\n");
    for (const auto& column : rows->Columns()) {
      // The two integer columns have distinct names, so one check serves both tables.
      const bool integer = column.name == "suggest_price" || column.name == "product_num";
      EXPECT_EQ(column.kind, integer ? engine::ColumnKind::Integer : engine::ColumnKind::WideString)
          << column.name;
    }
    rows->OpenClone();  // every stored value fits its column
  }
}

TEST(Salesdb, GeneratesTheSameDataForTheSameCounts) {
  TempDir dir;
  ASSERT_EQ(RunSalesdb("generate " + Quoted(dir.File("a.mdb")) + " 500 2000"), 0);
  ASSERT_EQ(RunSalesdb("generate " + Quoted(dir.File("b.mdb")) + " 500 2000"), 0);
  RawDb a(dir.File("a.mdb"));
  RawDb b(dir.File("b.mdb"));
  EXPECT_EQ(a.Value("SELECT count(*) FROM product100"), "500");
  EXPECT_EQ(a.Value("SELECT count(*) FROM Sale110"), "2000");
  // Ordering by rowid fixes the row order, so the two files compare row by row.
  for (const char* query :
       {"SELECT * FROM product100 ORDER BY rowid", "SELECT * FROM Sale110 ORDER BY rowid"})
    EXPECT_EQ(a.Rows(query), b.Rows(query)) << query;
  // With no NULL filter in the subquery, a NULL product_no among the products would also fail this
  // check.
  EXPECT_NE(a.Value("SELECT count(*) FROM Sale110 WHERE product_no NOT IN "
                    "(SELECT product_no FROM product100)"),
            "0");
  // Zero counts are valid and still create the tables, or the count below could not run.
  ASSERT_EQ(RunSalesdb("generate " + Quoted(dir.File("empty.mdb")) + " 0 0"), 0);
  EXPECT_EQ(RawDb(dir.File("empty.mdb")).Value("SELECT count(*) FROM Sale110"), "0");
}

TEST(Salesdb, NeverOverwritesAFile) {
  TempDir dir;
  const std::string path = dir.File("db2.mdb");
  enginetest::WriteFile(path, "keep me");
  EXPECT_EQ(RunSalesdb("create " + Quoted(path)), 1);
  EXPECT_EQ(RunSalesdb("generate " + Quoted(path) + " 1 1"), 1);
  EXPECT_EQ(enginetest::ReadFile(path), "keep me");
  EXPECT_EQ(RunSalesdb("create " + Quoted(dir.File("no/such/folder.mdb"))), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

TEST(Salesdb, RejectsWrongUsage) {
  TempDir dir;
  const std::string path = Quoted(dir.File("x.mdb"));
  for (const std::string& arguments :
       {std::string(), std::string("bogus ") + path, std::string("create"),
        "create " + path + " extra", "generate " + path + " 10", "generate " + path + " ten 5",
        "generate " + path + " -1 5", "generate " + path + " 5 5x"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunSalesdb(arguments), 2);
  }
  // A rejected command must leave no file, even when its path was valid.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.mdb")));
}

}  // namespace
