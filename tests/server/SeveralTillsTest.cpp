// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Several tills saving to one server at once, each a process of its own: every save the server
// acknowledged is found afterwards, no sale is overwritten (concurrent increments of one sale
// add up exactly), and a till killed in the middle of a save leaves whole rows and no lock.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "tests/server/ServerFixture.h"
#include "tests/support/ChildProcess.h"

namespace servertest {
namespace {

using testsupport::ChildProcess;
using namespace std::chrono_literals;

std::unique_ptr<ChildProcess> Till(const std::string& location, const std::string& name,
                                   const std::string& mode, int count) {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{TILL_WRITER_PATH, location, name, mode, std::to_string(count)});
}

class SeveralTillsTest : public ServerTest {};

TEST_F(SeveralTillsTest, FourTillsSavingAtOnceLoseNothingAndOverwriteNothing) {
  admin->Exec("INSERT INTO \"Sale110\" (sale_no, product_num) VALUES ('COUNTER', 0)");
  constexpr int kSales = 60;
  constexpr int kIncrements = 25;
  std::vector<std::unique_ptr<ChildProcess>> tills;
  for (int i = 1; i <= 4; ++i) {
    tills.push_back(Till(Location(), "T" + std::to_string(i), "sales", kSales));
    tills.push_back(Till(Location(), "C" + std::to_string(i), "counter", kIncrements));
  }
  std::vector<std::string> acknowledged;
  int increments = 0;
  for (auto& till : tills) {
    for (const std::string& line : till->ReadToEnd()) {
      if (line.rfind("saved ", 0) == 0) acknowledged.push_back(line.substr(6));
      if (line == "incremented") ++increments;
    }
    EXPECT_EQ(till->Wait(), 0);
  }
  EXPECT_EQ(acknowledged.size(), 4u * kSales);
  EXPECT_EQ(increments, 4 * kIncrements);
  std::vector<std::string> stored =
      admin->Column("SELECT sale_no FROM \"Sale110\" WHERE sale_no <> 'COUNTER'");
  std::sort(stored.begin(), stored.end());
  std::sort(acknowledged.begin(), acknowledged.end());
  EXPECT_EQ(stored, acknowledged);
  // Each increment read the row, and a save from a stale read was refused: none was lost.
  EXPECT_EQ(admin->Column("SELECT product_num FROM \"Sale110\" WHERE sale_no = 'COUNTER'"),
            std::vector<std::string>{std::to_string(4 * kIncrements)});
  // Each till's sales stand in the order it saved them.
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "T" + std::to_string(i);
    const auto numbers = admin->Column("SELECT product_num FROM \"Sale110\" WHERE house_no = '" +
                                       name + "' ORDER BY sales_row_id");
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kSales));
    for (int n = 0; n < kSales; ++n) EXPECT_EQ(numbers[n], std::to_string(n + 1));
  }
}

TEST_F(SeveralTillsTest, ATillKilledDuringASaveLeavesWholeRowsAndNoLock) {
  auto till = Till(Location(), "K", "sales", 1000000);
  const auto lines = till->Read(60s, "saved K-50");
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), "saved K-50");
  till->Signal(SIGKILL);
  std::vector<std::string> acknowledged;
  for (const std::string& line : lines) acknowledged.push_back(line.substr(6));
  for (const std::string& line : till->ReadToEnd()) acknowledged.push_back(line.substr(6));
  till->Wait();

  // Every acknowledged save is there; a save the kill cut short is all there or not at all.
  const auto rows = admin->Rows(
      "SELECT sale_no, product_no, product_num, house_no FROM \"Sale110\" ORDER BY sales_row_id");
  ASSERT_GE(rows.size(), acknowledged.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(rows[i], (std::vector<std::string>{"K-" + n, "P-" + n, n, "K"}));
  }
  // Another till saves every row at once: the killed till holds no lock.
  auto connection = Open();
  connection->SetBusyTimeout(10000);
  auto sales = connection->Execute("Select * from Sale110");
  const engine::Row last = sales->Last(1).at(0);
  const engine::Row saved = sales->Update(last, {{4, std::string("after the kill")}});
  EXPECT_EQ(std::get<std::string>(saved.values[4]), "after the kill");
}

}  // namespace
}  // namespace servertest
