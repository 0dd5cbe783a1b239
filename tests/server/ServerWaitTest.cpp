// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A server that stops answering (its processes stopped with SIGSTOP, as a frozen host or a
// network that drops every packet looks to a till) never holds a till for longer than the
// call's deadline: the call fails with a message that says so, the wait is told to the
// program all along (so that the window paints and can give up), and once the server answers
// again the next call connects anew and works. A wait given up, interrupted from another
// thread, or ended by the program closing ends at once.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/server/ServerFixture.h"
#include "tests/support/TestSupport.h"

namespace servertest {
namespace {

using testsupport::ErrorOf;

// What the program is told about each wait: every call's text, and how many waits ended.
class RecordingWait : public engine::ServerWait {
 public:
  // Gives the call up once it has waited `giveUpAfter` (never when zero); throws `closing`
  // instead when set.
  explicit RecordingWait(std::chrono::milliseconds giveUpAfter = {}, bool closing = false)
      : giveUpAfter_(giveUpAfter), closing_(closing) {}
  bool Waiting(const std::string& what, std::chrono::milliseconds waited) override {
    ++calls;
    lastWhat = what;
    if (giveUpAfter_.count() > 0 && waited >= giveUpAfter_) {
      if (closing_) throw std::runtime_error("the program is closing");
      return false;
    }
    return true;
  }
  void Over() override { ++overs; }

  std::atomic<int> calls{0};
  int overs = 0;
  std::string lastWhat;

 private:
  std::chrono::milliseconds giveUpAfter_;
  bool closing_;
};

// Stops the given server processes (SIGSTOP) for as long as it lives.
class Frozen {
 public:
  explicit Frozen(std::vector<pid_t> processes) : processes_(std::move(processes)) {
    for (pid_t process : processes_) ::kill(process, SIGSTOP);
  }
  ~Frozen() {
    for (pid_t process : processes_) ::kill(process, SIGCONT);
  }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  std::vector<pid_t> processes_;
};

class ServerWaitTest : public ServerTest {
 protected:
  // The server processes serving the program's own connections (it names itself "sales").
  std::vector<pid_t> TillBackends() {
    std::vector<pid_t> pids;
    for (const std::string& pid : admin->Column(
             "SELECT pid FROM pg_stat_activity WHERE application_name = 'sales' AND datname = "
             "current_database()"))
      pids.push_back(static_cast<pid_t>(std::stol(pid)));
    return pids;
  }
  pid_t Postmaster() {
    std::ifstream file(Server().SocketFolder() / "data" / "postmaster.pid");
    long pid = 0;
    file >> pid;
    if (pid <= 0) throw std::runtime_error("no postmaster.pid");
    return static_cast<pid_t>(pid);
  }
  std::string Name() {
    return "database '" + database_ + "' on server '" + Server().SocketFolder().string() + ":5432'";
  }
};

TEST_F(ServerWaitTest, AStatementToAServerThatStoppedAnsweringEndsAtItsDeadline) {
  AddSales(3);
  auto wait = std::make_shared<RecordingWait>();
  auto till = engine::Connection::Open(ServerConnectionString(Location()), {}, wait);
  auto sales = till->Execute("Select * from Sale110");
  const std::vector<pid_t> backends = TillBackends();
  ASSERT_EQ(backends.size(), 1u);
  {
    Frozen frozen(backends);
    EXPECT_EQ(ErrorOf([&] { sales->First(10); }),
              "The " + Name() +
                  " did not answer within 30 seconds; try again once the server "
                  "answers");
    EXPECT_EQ(wait->lastWhat, "Waiting for the " + Name() + " to answer");
    EXPECT_GT(wait->calls, 100);
    EXPECT_EQ(wait->overs, 1);
  }
  // Answering again: the next call connects anew.
  EXPECT_EQ(sales->First(10).size(), 3u);
}

TEST_F(ServerWaitTest, AWaitGivenUpInterruptedOrEndedByClosingEndsAtOnce) {
  AddSales(3);
  auto cancelling = std::make_shared<RecordingWait>(std::chrono::milliseconds(300));
  auto till = engine::Connection::Open(ServerConnectionString(Location()), {}, cancelling);
  auto sales = till->Execute("Select * from Sale110");
  {
    Frozen frozen(TillBackends());
    EXPECT_EQ(ErrorOf([&] {
                sales->Insert({{0, std::string("S-9")}});
              }),
              "The wait for the " + Name() +
                  " was cancelled; the save may not have been made. Try again once the server "
                  "answers");
    EXPECT_EQ(cancelling->overs, 1);
  }
  // The statement had reached the server, which may run it when it wakes: the outcome is
  // unknown, as the message says.
  const std::size_t after = sales->First(10).size();
  EXPECT_TRUE(after == 3u || after == 4u) << after;

  auto closing = std::make_shared<RecordingWait>(std::chrono::milliseconds(300), true);
  till->SetServerWait(closing);
  {
    Frozen frozen(TillBackends());
    EXPECT_EQ(ErrorOf([&] { sales->First(10); }), "the program is closing");
    EXPECT_EQ(closing->overs, 1);
  }
  EXPECT_EQ(sales->First(10).size(), after);

  // Another thread interrupts a call (the background product read, when the window closes).
  auto reader = engine::Connection::Open(ServerConnectionString(Location()));
  auto products = reader->Execute("Select * from Sale110");
  {
    Frozen frozen(TillBackends());
    std::thread interrupter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      reader->Interrupt();
    });
    EXPECT_EQ(ErrorOf([&] { products->First(10); }),
              "The call to the " + Name() + " was interrupted");
    interrupter.join();
  }
}

TEST_F(ServerWaitTest, AServerThatDoesNotAnswerAConnectIsNotWaitedForAgainAtOnce) {
  const std::string location = Location() + " connect_timeout=2";
  const std::string expected = "The " + Name() + " did not answer within 2 seconds";
  {
    Frozen frozen({Postmaster()});
    auto first = std::make_shared<RecordingWait>();
    EXPECT_EQ(
        ErrorOf([&] { engine::Connection::Open(ServerConnectionString(location), {}, first); }),
        expected);
    EXPECT_EQ(first->lastWhat, "Connecting to the " + Name());
    EXPECT_EQ(first->overs, 1);
    // Start-up opens the connection again for each dataset: no second wait.
    auto again = std::make_shared<RecordingWait>();
    EXPECT_EQ(
        ErrorOf([&] { engine::Connection::Open(ServerConnectionString(location), {}, again); }),
        expected);
    EXPECT_EQ(again->calls, 0);
  }
  std::this_thread::sleep_for(std::chrono::seconds(6));
  EXPECT_NO_THROW(engine::Connection::Open(ServerConnectionString(location)));
}

// The program begins connecting to the server while its window is made
// (Connection::ConnectAhead); the connection's Open takes that connection up, waits for it as
// for its own (the wait told, Cancel, the deadline) and fails as its own would.
TEST_F(ServerWaitTest, AConnectionBegunAheadIsTakenUpAndWaitedForAsTheOpensOwn) {
  AddSales(3);
  engine::Connection::ConnectAhead(ServerConnectionString(Location()));
  auto till = engine::Connection::Open(ServerConnectionString(Location()), {},
                                       std::make_shared<RecordingWait>());
  EXPECT_EQ(till->Execute("Select * from Sale110")->First(10).size(), 3u);
  EXPECT_EQ(TillBackends().size(), 1u) << "the connection begun ahead is the one in use";

  const std::string location = Location() + " connect_timeout=2";
  Frozen frozen({Postmaster()});
  engine::Connection::ConnectAhead(ServerConnectionString(location));
  auto cancelling = std::make_shared<RecordingWait>(std::chrono::milliseconds(300));
  EXPECT_EQ(
      ErrorOf([&] { engine::Connection::Open(ServerConnectionString(location), {}, cancelling); }),
      "The wait for the " + Name() + " was cancelled");
  EXPECT_EQ(cancelling->lastWhat, "Connecting to the " + Name());
  EXPECT_EQ(cancelling->overs, 1);

  engine::Connection::ConnectAhead(ServerConnectionString(location));
  auto waiting = std::make_shared<RecordingWait>();
  EXPECT_EQ(
      ErrorOf([&] { engine::Connection::Open(ServerConnectionString(location), {}, waiting); }),
      "The " + Name() + " did not answer within 2 seconds");
  EXPECT_EQ(waiting->lastWhat, "Connecting to the " + Name());
  EXPECT_EQ(waiting->overs, 1);
}

}  // namespace
}  // namespace servertest
