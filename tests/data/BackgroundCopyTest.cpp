// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The background product read connects on its worker thread. While the main thread waits for
// its result and the worker waits for a server that does not answer (its postmaster stopped with
// SIGSTOP, as a frozen host looks), the main thread is told what the worker waits for, so that
// the window says so; giving the wait up ends the worker's call at once, and no copy comes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "data/BackgroundCopy_p.h"
#include "tests/data/DataFixture.h"

namespace datatest {
namespace {

using testsupport::TestServer;

// Stops the test server's postmaster (SIGSTOP) for as long as it lives: it accepts no
// connection meanwhile.
class FrozenPostmaster {
 public:
  FrozenPostmaster() {
    std::ifstream file(TestServer::Shared().SocketFolder() / "data" / "postmaster.pid");
    file >> pid_;
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  ~FrozenPostmaster() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }
  FrozenPostmaster(const FrozenPostmaster&) = delete;
  FrozenPostmaster& operator=(const FrozenPostmaster&) = delete;
  bool Frozen() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

TEST(BackgroundCopyOnServer, TheWaitForItIsToldWhileItsWorkerWaitsAndEndsWhenGivenUp) {
  Store store(StoreKind::Server);
  const FrozenPostmaster frozen;
  ASSERT_TRUE(frozen.Frozen()) << "no postmaster.pid";
  auto copy = data::BackgroundCopy::Start(store.ConnectionString(), "Select * from product100",
                                          {"product_no"}, "", {});
  std::string told;
  int overs = 0;
  data::BackgroundCopy::Result& result = copy->Wait(
      {},
      [&](const std::string& what, std::chrono::milliseconds waited) {
        told = what;
        return waited < std::chrono::milliseconds(300);
      },
      [&] { ++overs; });
  const std::string server =
      "' on server '" + TestServer::Shared().SocketFolder().string() + ":5432'";
  EXPECT_TRUE(told.starts_with("Connecting to the database '")) << told;
  EXPECT_TRUE(told.ends_with(server)) << told;
  EXPECT_EQ(overs, 1);
  EXPECT_FALSE(result.begun);
  EXPECT_FALSE(result.copy);
  EXPECT_EQ(result.failure.value_or(""), "The wait for the " + told.substr(18) + " was cancelled");
}

}  // namespace
}  // namespace datatest
