// One connection to a PostgreSQL server through libpq, and the translation of its failures
// into engine::Error (private to engine/). A Session and everything made from it are used by
// one thread at a time.
//
// Every message names the server and the database ("database 'shop' on server
// 'backoffice:5432'") and never holds a password: a location that holds one is refused before
// anything is sent. A connection the server dropped (a restart, a network failure) is reported
// by the call that met it; the next call connects again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  explicit Session(std::string location);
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

  // Runs `sql` with `parameters` bound ($1, $2, ...; text, bytes as binary), results as text.
  // A read that meets a connection the server dropped connects again and runs once more; a
  // save does not (it is not known whether it was made), it fails and the next call connects
  // again. `unsaved` ends a failure's message ("; nothing was saved").
  Result Exec(const std::string& sql, const std::vector<Value>& parameters, Purpose purpose,
              const std::string& unsaved = {});

  // False once a call has met a connection that dropped, until the next call connects again.
  // A save that failed while it is false was sent and may have been committed: its outcome is
  // unknown, and only the server's rows can tell.
  bool IsConnected() const;

 private:
  void Connect();
  void ApplySettings();
  std::optional<Result> TryExec(const std::string& sql, const std::vector<Value>& parameters,
                                std::string& failure, bool& lost);

  std::string location_;
  std::string schema_;
  std::string name_;
  pg_conn* connection_ = nullptr;
  int lockTimeout_ = 5000;
};

}  // namespace engine::pg
