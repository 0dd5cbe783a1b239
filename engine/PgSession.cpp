// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PgSession_p.h"

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "engine/ConnectionString.h"
#include "platform/Secrets.h"

namespace engine::pg {
namespace {

// libpq's messages span lines ("...failed: FATAL:  ...\n\tIs the server running...?"): one
// line, single blanks.
std::string OneLine(std::string_view text) {
  // Blanks are added only after a non-blank, so leading ones vanish and runs collapse:
  // "failed\n\tIs it up?\n" becomes "failed Is it up?".
  std::string line;
  for (char c : text) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank) {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return CleanDescription(line);
}

// The keywords libpq reads from `location`, or nothing when it cannot parse it.
struct Parsed {
  PQconninfoOption* options = nullptr;
  ~Parsed() {
    if (options) PQconninfoFree(options);
  }
  // An empty setting counts as absent: "port=" gives null just as a missing port does.
  // PQconninfoParse fills in nothing from the environment, so a value found here was written in
  // the location itself.
  const char* Get(std::string_view keyword) const {
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
      if (keyword == o->keyword) return o->val && *o->val ? o->val : nullptr;
    }
    return nullptr;
  }
};

void Parse(const std::string& location, Parsed& parsed) {
  char* failure = nullptr;
  parsed.options = PQconninfoParse(location.c_str(), &failure);
  // libpq's own message may quote part of the location, which may hold a password.
  if (failure) PQfreemem(failure);
}

// Null and empty parts both read "(default)": shop, no host and port 5432 give "database 'shop' on
// server '(default):5432'".
std::string NameOf(const char* database, const char* host, const char* port) {
  std::string name = "database '";
  name += database && *database ? database : "(default)";
  name += "' on server '";
  name += host && *host ? host : "(default)";
  if (port && *port) {
    name += ':';
    name += port;
  }
  return name + "'";
}

std::string NumberText(std::int64_t value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale; 64 characters are ample for it.
std::string NumberText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

bool IsUri(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

constexpr std::string_view kSchemaKey = "sales_schema";

// Takes the program's own setting sales_schema out of `location` and returns its value
// (nothing when the location has none). In a URI it is a parameter of the query; in a
// key=value list a setting, its value bare or in single quotes as the client library reads
// them.
std::optional<std::string> TakeSchemaSetting(std::string& location) {
  if (IsUri(location)) {
    const std::size_t query = location.find('?');
    if (query == std::string::npos) return std::nullopt;
    std::optional<std::string> schema;
    std::string kept;
    std::size_t start = query + 1;
    while (start <= location.size()) {
      std::size_t end = location.find('&', start);
      if (end == std::string::npos) end = location.size();
      const std::string_view parameter(location.data() + start, end - start);
      if (parameter.starts_with(kSchemaKey) && parameter.size() > kSchemaKey.size() &&
          parameter[kSchemaKey.size()] == '=') {
        schema = PercentDecoded(parameter.substr(kSchemaKey.size() + 1));
      } else if (!parameter.empty()) {
        if (!kept.empty()) kept.push_back('&');
        kept.append(parameter);
      }
      start = end + 1;
    }
    location.resize(query);
    if (!kept.empty()) location.append("?").append(kept);
    return schema;
  }
  std::size_t i = 0;
  while (i < location.size()) {
    const bool wordStart = i == 0 || location[i - 1] == ' ';
    if (!wordStart || location.compare(i, kSchemaKey.size(), kSchemaKey) != 0) {
      // Skip a quoted value whole, so that text inside it is never taken for a setting.
      if (location[i] == '\'') {
        ++i;
        while (i < location.size() && location[i] != '\'') i += location[i] == '\\' ? 2 : 1;
      }
      ++i;
      continue;
    }
    std::size_t j = i + kSchemaKey.size();
    while (j < location.size() && location[j] == ' ') ++j;
    if (j >= location.size() || location[j] != '=') {
      ++i;
      continue;
    }
    ++j;
    while (j < location.size() && location[j] == ' ') ++j;
    std::string value;
    if (j < location.size() && location[j] == '\'') {
      ++j;
      while (j < location.size() && location[j] != '\'') {
        if (location[j] == '\\' && j + 1 < location.size()) ++j;
        value.push_back(location[j++]);
      }
      ++j;
    } else {
      while (j < location.size() && location[j] != ' ') value.push_back(location[j++]);
    }
    location.erase(i, std::min(j, location.size()) - i);
    return value;
  }
  return std::nullopt;
}

}  // namespace

Result::~Result() {
  if (result_) PQclear(result_);
}

int Result::Rows() const {
  return PQntuples(result_);
}

bool Result::IsNull(int row, int column) const {
  return PQgetisnull(result_, row, column) != 0;
}

// The view points into the libpq result, so it must not outlive this Result.
std::string_view Result::Text(int row, int column) const {
  return {PQgetvalue(result_, row, column),
          static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

// SQL null has empty text and so gives 0 here; ask IsNull first where the two must differ.
std::int64_t Result::Integer(int row, int column) const {
  std::int64_t value = 0;
  const std::string_view text = Text(row, column);
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string DescribeLocation(const std::string& location) {
  Parsed parsed;
  Parse(location, parsed);
  if (!parsed.options) return "the database server named by the location given";
  const char* host = parsed.Get("host");
  const char* database = parsed.Get("dbname");
  return NameOf(database ? database : std::getenv("PGDATABASE"),
                host ? host : std::getenv("PGHOST"),
                parsed.Get("port") ? parsed.Get("port") : std::getenv("PGPORT"));
}

bool HoldsPassword(const std::string& location) {
  Parsed parsed;
  Parse(location, parsed);
  if (!parsed.options) return false;
  if (parsed.Get("password") || parsed.Get("sslpassword")) return true;
  // The client library reads a dbname that is itself a location (a URI, or settings) as one.
  const char* database = parsed.Get("dbname");
  if (!database) return false;
  const std::string inner(database);
  return (inner.find('=') != std::string::npos || inner.find("://") != std::string::npos) &&
         inner != location && HoldsPassword(inner);
}

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

Session::Session(std::string location, std::shared_ptr<ServerWait> wait)
    : location_(ServerLocation(location)), wait_(std::move(wait)) {
  const std::optional<std::string> schema = TakeSchemaSetting(location_);
  schema_ = schema.value_or("public");
  name_ = platform::WithoutSecrets(DescribeLocation(location_));
  if (schema_.empty())
    throw Error("The location of the " + name_ + " names an empty schema (" +
                std::string(kSchemaKey) + "=)");
  Parsed parsed;
  Parse(location_, parsed);
  if (!parsed.options)
    throw Error(
        "The database location given is neither a postgresql:// URI nor a list of "
        "key=value settings that the server's client library reads");
  if (HoldsPassword(location_))
    throw Error("The location of the " + name_ +
                " holds a password; give the password through the password file (~/.pgpass), "
                "a service file or PGPASSWORD instead, so that it never shows on a command line");
  // A constructor that throws runs no destructor: a connection that failed is let go here.
  try {
    Connect();
  } catch (...) {
    if (connection_) PQfinish(connection_);
    connection_ = nullptr;
    throw;
  }
}

std::string Session::Qualified(std::string_view table) const {
  return QuoteIdentifier(schema_) + "." + QuoteIdentifier(table);
}

Session::~Session() {
  Drop();
}

void Session::Connect() {
  Drop();
  {
    // Start-up opens the connection, then each dataset opens it again: a server that has just
    // not answered is not waited for again at once.
    const std::lock_guard<std::mutex> hold(RecentTimeouts().lock);
    const auto found = RecentTimeouts().at.find(location_);
    if (found != RecentTimeouts().at.end() &&
        std::chrono::steady_clock::now() - found->second < kTimeoutRemembered)
      throw Error("The " + name_ + " did not answer within " +
                  NumberText(static_cast<std::int64_t>(ConnectTimeout().count())) + " seconds");
  }
  // The location comes after these so that its own settings win over them. Keepalives and the
  // TCP user timeout make the system notice a peer that stopped answering while a statement
  // runs. The text encoding comes last, so that it holds whatever the location says: it goes
  // in the start-up message, which a connection pooler (PgBouncer) keeps for this client on
  // every server connection it lends it, where a SET would stay behind on one of them.
  const char* keywords[] = {"fallback_application_name",
                            "keepalives",
                            "keepalives_idle",
                            "keepalives_interval",
                            "keepalives_count",
                            "tcp_user_timeout",
                            "dbname",
                            "client_encoding",
                            nullptr};
  const char* values[] = {"sales",           "1",    "10",   "5", "3", "30000",
                          location_.c_str(), "UTF8", nullptr};
  connection_ = PQconnectStartParams(keywords, values, 1);
  if (!connection_) throw Error("The " + name_ + " cannot be reached: out of memory");
  if (PQstatus(connection_) == CONNECTION_BAD) {
    const std::string why = OneLine(PQerrorMessage(connection_));
    Drop();
    throw Error("The " + name_ + " cannot be reached: " + why);
  }
  const std::string what = "Connecting to the " + name_;
  WaitScope scope(*this);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  int socket = PQsocket(connection_);
  auto deadline = std::chrono::steady_clock::now() + ConnectTimeout();
  while (state != PGRES_POLLING_OK) {
    if (state == PGRES_POLLING_FAILED) {
      const std::string why = OneLine(PQerrorMessage(connection_));
      Drop();
      throw Error("The " + name_ + " cannot be reached: " + why);
    }
    // Each host of a location with several gets the whole time of its own.
    if (PQsocket(connection_) != socket) {
      socket = PQsocket(connection_);
      deadline = std::chrono::steady_clock::now() + ConnectTimeout();
    }
    const Waited waited =
        WaitForSocket(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, what, scope);
    if (waited == Waited::TimedOut) {
      Drop();
      {
        const std::lock_guard<std::mutex> hold(RecentTimeouts().lock);
        RecentTimeouts().at[location_] = std::chrono::steady_clock::now();
      }
      throw Error("The " + name_ + " did not answer within " +
                  NumberText(static_cast<std::int64_t>(ConnectTimeout().count())) + " seconds");
    }
    if (waited != Waited::Ready) {
      Drop();
      throw Error(GivenUpText(waited, {}));
    }
    state = PQconnectPoll(connection_);
  }
  {
    const std::lock_guard<std::mutex> hold(RecentTimeouts().lock);
    RecentTimeouts().at.erase(location_);
  }
  ++connections_;
  // The server's own view of where it is, now that it answered.
  name_ =
      platform::WithoutSecrets(NameOf(PQdb(connection_), PQhost(connection_), PQport(connection_)));
}

std::chrono::seconds Session::ConnectTimeout() const {
  Parsed parsed;
  Parse(location_, parsed);
  const char* given = parsed.options ? parsed.Get("connect_timeout") : nullptr;
  int seconds = 0;
  if (given) std::from_chars(given, given + std::char_traits<char>::length(given), seconds);
  // The client library reads a timeout under 2 seconds as 2, and none as waiting for ever;
  // the program always has a limit.
  return std::chrono::seconds(seconds > 0 ? std::max(seconds, 2) : kConnectTimeoutSeconds);
}

void Session::Drop() {
  if (connection_) PQfinish(connection_);
  connection_ = nullptr;
}

void Session::Abandon() {
  if (!connection_) return;
  // The client library's cancel waits for the server without a limit, so it is sent from a
  // thread of its own that nobody waits for; the connection is dropped at once.
  if (PGcancel* cancel = PQgetCancel(connection_)) {
    std::thread([cancel] {
      char failure[256];
      PQcancel(cancel, failure, sizeof failure);
      PQfreeCancel(cancel);
    }).detach();
  }
  Drop();
}

void Session::SetWait(std::shared_ptr<ServerWait> wait) {
  wait_ = std::move(wait);
}

void Session::Interrupt() {
  interrupted_ = true;
}

Session::Waited Session::WaitForSocket(int events, std::chrono::steady_clock::time_point deadline,
                                       const std::string& what, WaitScope& scope) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (interrupted_) return Waited::Interrupted;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Waited::TimedOut;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    pollfd watched{PQsocket(connection_), static_cast<short>(events), 0};
    const int ready = ::poll(
        &watched, 1, static_cast<int>(std::min<std::int64_t>(left.count() + 1, kWaitStep.count())));
    if (ready > 0) return Waited::Ready;
    if (ready < 0 && errno != EINTR) return Waited::Ready;  // the next call meets the failure
    if (wait_) {
      scope.Began();
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      if (!wait_->Waiting(what, waited)) return Waited::Cancelled;
    }
  }
}

std::string Session::GivenUpText(Waited waited, const std::string& unsaved) const {
  if (waited == Waited::Interrupted) return "The call to the " + name_ + " was interrupted";
  return "The wait for the " + name_ + " was cancelled" + unsaved;
}

Session::WaitScope::~WaitScope() {
  if (began_ && session_.wait_) session_.wait_->Over();
}

void Session::SetLockTimeout(int milliseconds) {
  lockTimeout_ = milliseconds;
}

Session::Timeouts& Session::RecentTimeouts() {
  // Never destroyed: a connection opened ahead on a thread of its own (OpenServer) may still
  // be given up while the process ends.
  static Timeouts* const timeouts = new Timeouts;
  return *timeouts;
}

pg_result* Session::Run(const std::string& sql, std::size_t count, const char* const* values,
                        const int* lengths, const int* formats) {
  // The settings a statement relies on travel with it, as settings of its own transaction
  // (set_config(..., true)), in the same round trip: no statement relies on what an earlier one
  // left in the session, which a connection pooler in transaction mode (PgBouncer) may have
  // given to another client meanwhile, and which another client may have changed. Outside a
  // transaction the settings and the statement, before the one Sync, form one transaction; a
  // statement that begins one (BEGIN, which must come first in it) is followed by the
  // settings, which then hold for every statement of that transaction. Fractions thus come back
  // exactly as stored, and a row another till holds is waited for no longer than the lock
  // timeout.
  static const std::string kSettings =
      "SELECT set_config('lock_timeout', $1, true), set_config('extra_float_digits', '3', true)";
  const bool ownTransaction = PQtransactionStatus(connection_) == PQTRANS_IDLE;
  const bool begins = sql.starts_with("BEGIN");
  const std::string timeout = NumberText(static_cast<std::int64_t>(lockTimeout_)) + "ms";
  const char* timeoutValue = timeout.c_str();
  const auto sendSettings = [&] {
    return PQsendQueryParams(connection_, kSettings.c_str(), 1, nullptr, &timeoutValue, nullptr,
                             nullptr, 0) != 0;
  };
  if (!PQenterPipelineMode(connection_)) return nullptr;
  if (ownTransaction && !begins && !sendSettings()) return nullptr;
  if (!PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(count), nullptr, values,
                         lengths, formats, 0))
    return nullptr;
  if (ownTransaction && begins && !sendSettings()) return nullptr;
  if (!PQpipelineSync(connection_)) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + kStatementTimeout;
  const std::string what = "Waiting for the " + name_ + " to answer";
  WaitScope scope(*this);
  // Each statement's results (the last of each stands), then the end of the pipeline. The
  // statement's result stands, unless the settings failed: then they stand (a statement after
  // them was skipped).
  const std::size_t statements = ownTransaction ? 2 : 1;
  const std::size_t mine = ownTransaction && !begins ? 1 : 0;
  pg_result* results[2] = {nullptr, nullptr};
  const auto failed = [](const pg_result* result) {
    return PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK;
  };
  std::size_t statement = 0;
  for (;;) {
    while (PQisBusy(connection_)) {
      const Waited waited = WaitForSocket(POLLIN, deadline, what, scope);
      if (waited != Waited::Ready) {
        for (pg_result* result : results) PQclear(result);
        throw Unanswered{waited};
      }
      if (!PQconsumeInput(connection_)) break;
    }
    pg_result* next = PQgetResult(connection_);
    if (!next) {
      // The end of one statement's results; a broken connection gives no more, and nothing
      // comes after the last statement but the end of the pipeline.
      if (PQstatus(connection_) != CONNECTION_OK || ++statement > statements) break;
      continue;
    }
    if (PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
      PQclear(next);
      break;
    }
    pg_result*& slot = results[std::min(statement, statements - 1)];
    PQclear(slot);
    slot = next;
    if (PQstatus(connection_) != CONNECTION_OK) break;
  }
  PQexitPipelineMode(connection_);
  pg_result* settings = statements == 2 ? results[1 - mine] : nullptr;
  if (settings && failed(settings) && !(results[mine] && failed(results[mine]))) {
    PQclear(results[mine]);
    return settings;
  }
  PQclear(settings);
  return results[mine];
}

std::optional<Result> Session::TryExec(const std::string& sql, const std::vector<Value>& parameters,
                                       std::string& failure, bool& lost) {
  std::vector<std::string> texts(parameters.size());
  std::vector<const char*> values(parameters.size(), nullptr);
  std::vector<int> lengths(parameters.size(), 0);
  std::vector<int> formats(parameters.size(), 0);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Value& value = parameters[i];
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      texts[i] = NumberText(*number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      texts[i] = NumberText(*real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      texts[i] = *text;
    } else if (const auto* bytes = std::get_if<Bytes>(&value)) {
      texts[i].assign(bytes->begin(), bytes->end());
      formats[i] = 1;
    } else {
      continue;  // null
    }
    values[i] = texts[i].data();
    lengths[i] = static_cast<int>(texts[i].size());
  }
  pg_result* raw = Run(sql, parameters.size(), values.data(), lengths.data(), formats.data());
  Result result(raw);
  const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  lost = PQstatus(connection_) != CONNECTION_OK;
  const char* primary = raw ? PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
  if (state && std::string_view(state) == "55P03") {
    failure = "a row is locked by another program, which has held it longer than " +
              NumberText(static_cast<std::int64_t>(lockTimeout_)) + " ms";
  } else {
    failure = OneLine(primary ? primary : PQerrorMessage(connection_));
  }
  return std::nullopt;
}

Result Session::Exec(const std::string& sql, const std::vector<Value>& parameters, Purpose purpose,
                     const std::string& unsaved) {
  const std::string giveUp = purpose == Purpose::Write
                                 ? "; the save may not have been made. Try again once the server "
                                   "answers"
                                 : "; try again once the server answers";
  if (interrupted_) throw Error(GivenUpText(Waited::Interrupted, {}));
  try {
    // A connection found broken (or dropped) before anything is sent is mended first:
    // nothing was sent.
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK) {
      try {
        Connect();
      } catch (const Error& error) {
        throw Error(error.what() + unsaved);
      }
    }
    std::string failure;
    bool lost = false;
    if (auto result = TryExec(sql, parameters, failure, lost)) return std::move(*result);
    if (lost && purpose == Purpose::Read) {
      Drop();
      Connect();
      failure.clear();
      lost = false;
      if (auto result = TryExec(sql, parameters, failure, lost)) return std::move(*result);
    }
    if (lost) {
      Drop();
      throw Error("The connection to the " + name_ + " was lost (" + failure + ")" +
                  (purpose == Purpose::Write
                       ? "; the save may not have been made. Try again once the server is back"
                       : std::string("; try again once the server is back")));
    }
    throw Error(failure + " (" + name_ + ")" + unsaved);
  } catch (const Unanswered& unanswered) {
    Abandon();
    if (unanswered.waited == Waited::TimedOut)
      throw Error("The " + name_ + " did not answer within " +
                  NumberText(static_cast<std::int64_t>(kStatementTimeout.count())) + " seconds" +
                  giveUp);
    throw Error(GivenUpText(unanswered.waited, giveUp));
  } catch (const Error&) {
    throw;
  } catch (...) {
    // The wait's handler ended the call (the program is closing): nothing more is asked of
    // the server on this connection.
    Abandon();
    throw;
  }
}

bool Session::IsConnected() const {
  return connection_ && PQstatus(connection_) == CONNECTION_OK;
}

}  // namespace engine::pg
