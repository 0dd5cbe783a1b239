// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// One connection to a PostgreSQL server through libpq, and the translation of its failures
// into engine::Error (private to engine/). A Session and everything made from it are used by
// one thread at a time.
//
// Every message names the server and the database ("database 'shop' on server
// 'backoffice:5432'") and never holds a password: a location that holds one is refused before
// anything is sent. A connection the server dropped (a restart, a network failure) is reported
// by the call that met it; the next call connects again.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "engine/Value.h"

struct pg_conn;
struct pg_result;

namespace engine::pg {

// A result owned by one object.
class Result {
 public:
  explicit Result(pg_result* result) : result_(result) {}
  ~Result();
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result& operator=(Result&&) = delete;
  Result(const Result&) = delete;

  int Rows() const;
  bool IsNull(int row, int column) const;
  std::string_view Text(int row, int column) const;
  std::int64_t Integer(int row, int column) const;

 private:
  pg_result* result_;
};

// What a failing call was doing; it decides how a failure is worded.
enum class Purpose { Read, Write };

// "database 'shop' on server 'backoffice:5432'" for a location (a URI or key=value string),
// without its password; a location libpq cannot parse names only what it is.
std::string DescribeLocation(const std::string& location);

// Whether `location` carries a password of its own (password=... or user:password@).
bool HoldsPassword(const std::string& location);

// Quotes an identifier for the server: "Sale110", with inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);

class Session {
 public:
  // Connects to `location`. Throws engine::Error naming the server and database: an
  // unreachable server, a refused login, a missing database, a location holding a password.
  explicit Session(std::string location, std::shared_ptr<ServerWait> wait = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // "database 'shop' on server 'backoffice:5432'"
  const std::string& Name() const { return name_; }
  // The one schema whose tables the program uses: "public", unless the location names another
  // with the program's own setting sales_schema=NAME (in a key=value list, or in a URI's
  // query), which is taken out of the location before the client library reads it. Tables
  // are never looked for along the search path, where a schema another role made could come
  // first.
  const std::string& Schema() const { return schema_; }
  // "schema"."table": a table of Schema() as every statement names it.
  std::string Qualified(std::string_view table) const;

  // How long a statement waits for a row another till is saving (lock_timeout).
  void SetLockTimeout(int milliseconds);

  // Told about every wait for the server (engine::ServerWait); nothing when empty.
  void SetWait(std::shared_ptr<ServerWait> wait);
  // Makes the call under way, and every later one, fail soon; from any thread.
  void Interrupt();

  // Runs `sql` with `parameters` bound ($1, $2, ...; text, bytes as binary), results as text.
  // A read that meets a connection the server dropped connects again and runs once more; a
  // save does not (it is not known whether it was made), it fails and the next call connects
  // again. `unsaved` ends a failure's message ("; nothing was saved"). Connecting waits at
  // most the connect timeout, a statement 30 seconds: then the statement is cancelled (from a
  // thread nobody waits for), the connection dropped, and the call fails with "... did not
  // answer within N seconds"; the next call connects again.
  Result Exec(const std::string& sql, const std::vector<Value>& parameters, Purpose purpose,
              const std::string& unsaved = {});

  // False once a call has met a connection that dropped, until the next call connects again.
  // A save that failed while it is false was sent and may have been committed: its outcome is
  // unknown, and only the server's rows can tell.
  bool IsConnected() const;
  // How many connections this session has made so far: a statement run after another
  // connection was made is outside any transaction begun before.
  std::size_t Connections() const { return connections_; }

 private:
  // How a wait for the socket ended.
  enum class Waited { Ready, TimedOut, Cancelled, Interrupted };
  // Thrown inside a statement that is given up unanswered, caught by Exec.
  struct Unanswered {
    Waited waited;
  };
  // Tells the wait's handler that the wait is over, if it was told that one began.
  class WaitScope {
   public:
    explicit WaitScope(Session& session) : session_(session) {}
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    void Began() { began_ = true; }

   private:
    Session& session_;
    bool began_ = false;
  };
  // Locations whose connection timed out lately, shared by every session of the process.
  struct Timeouts {
    std::mutex lock;
    std::map<std::string, std::chrono::steady_clock::time_point> at;
  };
  static Timeouts& RecentTimeouts();
  static constexpr int kConnectTimeoutSeconds = 15;
  static constexpr std::chrono::seconds kStatementTimeout{30};
  static constexpr std::chrono::milliseconds kWaitStep{10};
  static constexpr std::chrono::seconds kTimeoutRemembered{5};

  void Connect();
  std::chrono::seconds ConnectTimeout() const;
  // Lets the connection go (nothing is sent but the client library's goodbye).
  void Drop();
  // Cancels the statement under way without waiting, and drops the connection.
  void Abandon();
  // Waits until the socket is ready for `events` (poll's), the deadline passes, the wait's
  // handler gives up, or Interrupt was called; the handler may throw.
  Waited WaitForSocket(int events, std::chrono::steady_clock::time_point deadline,
                       const std::string& what, WaitScope& scope);
  std::string GivenUpText(Waited waited, const std::string& unsaved) const;
  // Sends one statement and waits for its result (nullptr: it could not be sent); throws
  // Unanswered when it is given up.
  pg_result* Run(const std::string& sql, std::size_t count, const char* const* values,
                 const int* lengths, const int* formats);
  void ApplySettings();
  std::optional<Result> TryExec(const std::string& sql, const std::vector<Value>& parameters,
                                std::string& failure, bool& lost);

  std::string location_;
  std::string schema_;
  std::string name_;
  pg_conn* connection_ = nullptr;
  int lockTimeout_ = 5000;
  std::shared_ptr<ServerWait> wait_;
  std::atomic<bool> interrupted_{false};
  std::size_t connections_ = 0;
};

}  // namespace engine::pg
