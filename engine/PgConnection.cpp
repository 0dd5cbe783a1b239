// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Provider_p.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "Command_p.h"
#include "PgRecordset_p.h"

namespace engine::detail {
namespace {

class PgConnection : public Connection {
 public:
  PgConnection(std::shared_ptr<pg::Session> session, std::string because,
               std::vector<std::string> keyless)
      : session_(std::move(session)), because_(std::move(because)), keyless_(std::move(keyless)) {}

  const std::string& Path() const override { return session_->Name(); }
  bool IsReadOnly() const override { return !because_.empty(); }
  void SetBusyTimeout(int milliseconds) override { session_->SetLockTimeout(milliseconds); }
  // The server waits for another till's row lock itself, without calling back.
  void SetBusyWaitHook(std::function<void()>) override {}
  void SetServerWait(std::shared_ptr<ServerWait> wait) override {
    session_->SetWait(std::move(wait));
  }
  void Interrupt() override { session_->Interrupt(); }
  std::string Notice() const override {
    if (!because_.empty())
      return "The " + session_->Name() + " has been opened read-only because " + because_ +
             ". You can see its data, but no change can be saved.";
    if (keyless_.empty()) return {};
    std::string tables;
    for (std::size_t i = 0; i < keyless_.size(); ++i) {
      if (i > 0) tables += i + 1 == keyless_.size() ? " and " : ", ";
      tables += "'" + keyless_[i] + "'";
    }
    return std::string(keyless_.size() == 1 ? "The table " : "The tables ") + tables + " of the " +
           session_->Name() + " give new rows no key (the column " + kPgRowKey +
           "), so a new row whose save was cut off by a lost connection may be saved twice when "
           "it is saved again. Everything else works as before. To add the key, the database's "
           "owner runs: salesdb upgrade LOCATION";
  }

  std::unique_ptr<Recordset> Execute(std::string_view commandText) override {
    const std::string table = TableOfSelectAll(commandText);
    return std::make_unique<PgRecordset>(session_, ReadPgTableShape(*session_, table, because_));
  }

 private:
  // Shared with the result sets, which may outlive the connection object.
  std::shared_ptr<pg::Session> session_;
  std::string because_;  // why only reads are possible; empty when saves are
  // The tables a retried insert may double (invariant 6 of PgRecordset_p.h).
  std::vector<std::string> keyless_;
};

std::unique_ptr<Connection> OpenNow(const std::string& location, const OpenOptions& options);

// The connection ConnectAheadToServer opens on a thread of its own, for the first OpenServer of
// the same location that may write. Given up (its calls fail at their next wait) when the
// process ends before it is taken.
class Ahead {
 public:
  ~Ahead() {
    abandoned_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // Begins the connection, unless one begun earlier is still to be taken.
  void Begin(const std::string& location) {
    if (begun_ && !taken_) return;
    // A connection taken was waited for to the end: its thread is over.
    begun_ = true;
    taken_ = false;
    abandoned_ = false;
    done_ = false;
    connection_.reset();
    failure_.reset();
    waitingFor_.clear();
    location_ = location;
    thread_ = std::thread([this] {
      std::unique_ptr<Connection> connection;
      std::optional<std::string> failure;
      try {
        connection = OpenNow(location_, {false, std::make_shared<Wait>(*this)});
      } catch (const std::exception& error) {
        failure = error.what();
      }
      {
        const std::lock_guard<std::mutex> hold(lock_);
        connection_ = std::move(connection);
        failure_ = std::move(failure);
        done_ = true;
      }
      doneSignal_.notify_all();
    });
  }

  // The connection opened ahead for `location`, waited for as OpenServer waits (told to
  // `options.wait`); nothing when none was begun for it, or it was taken already.
  std::unique_ptr<Connection> Take(const std::string& location, const OpenOptions& options) {
    if (!begun_ || taken_ || options.readOnly || location != location_) return nullptr;
    taken_ = true;
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    bool cancelled = false;
    std::string what;
    try {
      for (;;) {
        {
          std::unique_lock<std::mutex> hold(lock_);
          if (doneSignal_.wait_for(hold, std::chrono::milliseconds(10), [this] { return done_; }))
            break;
          if (!waitingFor_.empty()) what = waitingFor_;
        }
        if (!options.wait || what.empty()) continue;
        told = true;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (!options.wait->Waiting(what, waited)) {
          cancelled = true;
          break;
        }
      }
    } catch (...) {
      GiveUp();
      if (told) options.wait->Over();
      throw;
    }
    if (cancelled) {
      GiveUp();
      options.wait->Over();
      // As a connect given up says it: "Connecting to the database ..." names what.
      constexpr std::string_view kConnecting = "Connecting to the ";
      const std::string name =
          what.starts_with(kConnecting) ? what.substr(kConnecting.size()) : std::string("server");
      throw Error("The wait for the " + name + " was cancelled");
    }
    thread_.join();
    if (told) options.wait->Over();
    if (failure_) throw Error(*failure_);
    connection_->SetServerWait(options.wait);
    return std::move(connection_);
  }

 private:
  // Tells the thread's waits to the one that takes the connection, and ends them once it is
  // given up.
  class Wait : public ServerWait {
   public:
    explicit Wait(Ahead& ahead) : ahead_(ahead) {}
    bool Waiting(const std::string& what, std::chrono::milliseconds /*waited*/) override {
      const std::lock_guard<std::mutex> hold(ahead_.lock_);
      ahead_.waitingFor_ = what;
      return !ahead_.abandoned_;
    }
    void Over() override {
      const std::lock_guard<std::mutex> hold(ahead_.lock_);
      ahead_.waitingFor_.clear();
    }

   private:
    Ahead& ahead_;
  };

  void GiveUp() {
    abandoned_ = true;
    thread_.join();
  }

  std::atomic<bool> abandoned_{false};
  bool begun_ = false;  // used by the thread that opens the connections (the main thread)
  bool taken_ = false;
  std::string location_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable doneSignal_;
  bool done_ = false;
  std::unique_ptr<Connection> connection_;
  std::optional<std::string> failure_;
  std::string waitingFor_;
};

Ahead& ConnectionAhead() {
  static Ahead ahead;
  return ahead;
}

}  // namespace

void ConnectAheadToServer(const std::string& location) {
  ConnectionAhead().Begin(location);
}

std::unique_ptr<Connection> OpenServer(const std::string& location, const OpenOptions& options) {
  if (std::unique_ptr<Connection> ahead = ConnectionAhead().Take(location, options)) return ahead;
  return OpenNow(location, options);
}

namespace {

std::unique_ptr<Connection> OpenNow(const std::string& location, const OpenOptions& options) {
  auto session = std::make_shared<pg::Session>(location, options.wait);
  // A role that may change no table of the shop, or a server that accepts only reads, makes a
  // till that can only look: the user is told so once, as for a file that may only be read.
  // The role's rights and the tables' row keys come in one statement: one round trip.
  const pg::Result check = session->Exec(
      "SELECT current_user, current_setting('transaction_read_only') = 'on', "
      "coalesce((SELECT bool_or(has_table_privilege(c.oid, 'INSERT') AND "
      "has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE')) "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relkind IN ('r', 'p') AND n.nspname = $1), false), "
      "k.relname, k.is_unique "
      "FROM (SELECT 1) one LEFT JOIN (" +
          PgRowKeysQuery("$1", "$2", "$3") + ") k ON true ORDER BY k.relname",
      {Value(session->Schema()), Value(std::string(kPgRowIdentity)), Value(std::string(kPgRowKey))},
      pg::Purpose::Read);
  const std::string role(check.Text(0, 0));
  std::string because;
  if (check.Text(0, 1) == "t")
    because = "the server accepts only reads";
  else if (options.readOnly)
    because = "the connection string asks for it (Mode=Read)";
  else if (check.Text(0, 2) != "t")
    because = "the role '" + role + "' may only read its tables";
  // Only a till that may save can save a row twice.
  std::vector<std::string> keyless;
  if (because.empty()) {
    for (int row = 0; row < check.Rows(); ++row) {
      if (!check.IsNull(row, 3) && check.Text(row, 4) != "t")
        keyless.emplace_back(check.Text(row, 3));
    }
  }
  return std::make_unique<PgConnection>(std::move(session), std::move(because), std::move(keyless));
}

}  // namespace

}  // namespace engine::detail
