// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The lookups' copy of the product table is read in short read transactions: another
// program's commit, and the program's own save, go in between them; the copy is still one
// state of the table, read again from its start only when the table itself changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/Connection.h"
#include "engine/Recordset.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ConnectionStringFor;
using testsupport::Sqlite;
using testsupport::TempDir;

constexpr std::int64_t kRaise = 1000000;

// `products` products "P-<n>" priced n, and `sales` sales, in a file in `journal` mode.
std::string MakeFile(const TempDir& dir, const char* journal, int products, int sales) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  db.Exec(std::string("PRAGMA journal_mode = ") + journal);
  testsupport::CreateSalesTables(db);
  db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(products) +
          ") INSERT INTO product100 (product_no, product_color, suggest_price) "
          "SELECT 'P-' || i, 'c' || (i % 7), i FROM n");
  for (int i = 1; i <= sales; ++i)
    testsupport::AddSale(db, "S-" + std::to_string(i), "P-" + std::to_string(i), "1");
  return path;
}

// The copy's rows as "number=price", in bookmark order.
std::vector<std::string> Rows(const engine::Clone& copy) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < copy.RowCount(); ++i) {
    const engine::Row row = copy.RowAt(i);
    rows.push_back(std::get<std::string>(row.values[0]) + "=" +
                   std::to_string(std::get<std::int64_t>(row.values[1])));
  }
  return rows;
}

// The product table as it stands before (false) or after (true) the change to it below.
std::vector<std::string> Table(int products, bool changed) {
  std::vector<std::string> rows;
  for (int i = 1; i <= products; ++i)
    rows.push_back("P-" + std::to_string(i) + "=" + std::to_string(i + (changed ? kRaise : 0)));
  if (changed) rows.push_back("N-1=1");
  return rows;
}

// The copy's read: a read-only connection of its own, the number and price copied.
struct CopyReader {
  explicit CopyReader(const std::string& path)
      : connection(engine::Connection::Open("Mode=Read;" + ConnectionStringFor(path))),
        cursor(connection->Execute("Select * from product100")),
        read(cursor->BeginCopy({0, 7})) {}
  std::unique_ptr<engine::Connection> connection;
  std::unique_ptr<engine::Recordset> cursor;
  std::unique_ptr<engine::Recordset::CopyRead> read;
};

// What another program, or the program itself, writes between two of the copy's reads.
enum class Writer { Shell, OwnSave };
struct WriteCase {
  const char* name;
  const char* journal;
  Writer writer;
  const char* sql;  // for the sqlite3 shell
  bool tableChanged;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr const char* kChangeProducts =
    "BEGIN; UPDATE product100 SET suggest_price = suggest_price + 1000000;"
    "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES ('N-1', 'n', 1);"
    "COMMIT;";
constexpr const char* kChangeSales = "UPDATE Sale110 SET product_num = product_num + 1;";

class CopyReadWhileWritten : public testing::TestWithParam<WriteCase> {};

TEST_P(CopyReadWhileWritten, GivesOneStateAndStartsOverOnlyWhenTheTableChanged) {
  const WriteCase& c = GetParam();
  TempDir dir;
  constexpr int kProducts = 20000;
  const std::string path = MakeFile(dir, c.journal, kProducts, 3);
  std::unique_ptr<engine::Connection> own = engine::Connection::Open(ConnectionStringFor(path));
  std::unique_ptr<engine::Recordset> sales = own->Execute("Select * from Sale110");
  CopyReader reader(path);
  int pages = 0;
  std::unique_ptr<engine::Clone> copy = reader.read->Finish([&] {
    if (++pages != 3) return;
    if (c.writer == Writer::Shell) {
      const testsupport::ProgramRun run = testsupport::RunProgram("sqlite3", {path, c.sql});
      ASSERT_EQ(run.exitCode, 0) << run.output;
    } else {
      const engine::Row row = sales->First(1).front();
      sales->Update(row, {{0, std::string("S-1 saved")}});
    }
  });
  EXPECT_GE(pages, 3);
  EXPECT_EQ(Rows(*copy), Table(kProducts, c.tableChanged));
  EXPECT_EQ(reader.read->Restarts(), c.tableChanged ? 1u : 0u);
  EXPECT_EQ(Sqlite(path).Column("SELECT count(*) FROM Sale110 WHERE sale_no = 'S-1 saved'"),
            std::vector<std::string>{c.writer == Writer::OwnSave ? "1" : "0"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyReadWhileWritten,
    testing::Values(WriteCase{"RollbackProductsChangedByAnotherProgram", "DELETE", Writer::Shell,
                              kChangeProducts, true},
                    WriteCase{"WalProductsChangedByAnotherProgram", "WAL", Writer::Shell,
                              kChangeProducts, true},
                    WriteCase{"RollbackSalesChangedByAnotherProgram", "DELETE", Writer::Shell,
                              kChangeSales, false},
                    WriteCase{"WalSalesChangedByAnotherProgram", "WAL", Writer::Shell, kChangeSales,
                              false},
                    WriteCase{"RollbackOwnSaveOfASale", "DELETE", Writer::OwnSave, "", false},
                    WriteCase{"WalOwnSaveOfASale", "WAL", Writer::OwnSave, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Saves of a sale made one after another on this thread while the copy of 200,000 products is
// read on another: each waits for at most one short read. The same saves made while one read
// transaction walks the whole table are the peer. Figures only: nothing here is timed.
struct Waits {
  std::size_t saves = 0;
  double longestMs = 0;
  double medianMs = 0;
};

// Saves one after another, a few milliseconds apart (a till saves far less often), while
// `reading`, and at least `least` of them.
Waits SavesWhile(engine::Recordset& sales, const std::atomic<bool>& reading, std::size_t least) {
  std::vector<double> waits;
  int n = 0;
  while (reading || waits.size() < least) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const engine::Row row = sales.First(1).front();
    const auto start = std::chrono::steady_clock::now();
    sales.Update(row, {{0, "S-1 " + std::to_string(++n)}});
    waits.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(waits.begin(), waits.end());
  return {waits.size(), waits.back(), waits[waits.size() / 2]};
}

class CopyReadBesideSaves : public testing::TestWithParam<const char*> {};

// Regression: a save waited for the whole product copy to be read.
TEST_P(CopyReadBesideSaves, LetsEverySaveThroughAndPrintsTheWaits) {
  TempDir dir;
  constexpr int kProducts = 200000;
  const std::string path = MakeFile(dir, GetParam(), kProducts, 1);
  std::unique_ptr<engine::Connection> own = engine::Connection::Open(ConnectionStringFor(path));
  std::unique_ptr<engine::Recordset> sales = own->Execute("Select * from Sale110");
  std::atomic<bool> reading{false};
  const Waits alone = SavesWhile(*sales, reading, 50);

  CopyReader reader(path);
  std::unique_ptr<engine::Clone> copy;
  reading = true;
  std::thread worker([&] {
    copy = reader.read->Finish({});
    reading = false;
  });
  const Waits beside = SavesWhile(*sales, reading, 1);
  worker.join();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->RowCount(), static_cast<std::size_t>(kProducts));
  EXPECT_EQ(reader.read->Restarts(), 0u) << "saves to Sale110 never start the read over";

  // The peer: the whole table copied in one statement, and so one read transaction.
  reading = true;
  std::thread walker([&] {
    CopyReader whole(path);
    whole.cursor->OpenClone();
    reading = false;
  });
  const Waits oneRead = SavesWhile(*sales, reading, 1);
  walker.join();
  std::printf(
      "[ figures ] %s: a save of a sale, longest / median wait: %.1f / %.1f ms while the copy "
      "of %d products is read (%zu saves), %.1f / %.1f ms with no read, %.1f / %.1f ms while "
      "the table is copied in one read transaction (%zu saves)\n",
      GetParam(), beside.longestMs, beside.medianMs, kProducts, beside.saves, alone.longestMs,
      alone.medianMs, oneRead.longestMs, oneRead.medianMs, oneRead.saves);
}

INSTANTIATE_TEST_SUITE_P(Journals, CopyReadBesideSaves, testing::Values("DELETE", "WAL"),
                         [](const auto& info) {
                           return std::string(info.param == std::string("WAL") ? "WriteAheadLog"
                                                                               : "RollbackJournal");
                         });

}  // namespace
