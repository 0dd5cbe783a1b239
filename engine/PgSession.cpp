#include "PgSession_p.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

#include "engine/ConnectionString.h"
#include "platform/Secrets.h"

namespace engine::pg {
namespace {

// libpq's messages span lines ("...failed: FATAL:  ...\n\tIs the server running...?"): one
// line, single blanks.
std::string OneLine(std::string_view text) {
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
        kept += (kept.empty() ? "" : "&") + std::string(parameter);
      }
      start = end + 1;
    }
    location = location.substr(0, query) + (kept.empty() ? "" : "?" + kept);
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

std::string_view Result::Text(int row, int column) const {
  return {PQgetvalue(result_, row, column),
          static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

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

Session::Session(std::string location) : location_(ServerLocation(location)) {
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
  if (connection_) PQfinish(connection_);
}

void Session::Connect() {
  // The location comes last so that its own settings win over these.
  const char* keywords[] = {"fallback_application_name", "connect_timeout", "dbname", nullptr};
  const char* values[] = {"sales", "10", location_.c_str(), nullptr};
  if (connection_) PQfinish(connection_);
  connection_ = PQconnectdbParams(keywords, values, 1);
  if (!connection_) throw Error("The " + name_ + " cannot be reached: out of memory");
  if (PQstatus(connection_) != CONNECTION_OK)
    throw Error("The " + name_ + " cannot be reached: " + OneLine(PQerrorMessage(connection_)));
  // The server's own view of where it is, now that it answered.
  name_ =
      platform::WithoutSecrets(NameOf(PQdb(connection_), PQhost(connection_), PQport(connection_)));
  ApplySettings();
}

void Session::ApplySettings() {
  std::string failure;
  bool lost = false;
  const std::string timeout = NumberText(static_cast<std::int64_t>(lockTimeout_)) + "ms";
  // Fractions and whole numbers come back exactly as stored; text is UTF-8.
  if (!TryExec("SELECT set_config('lock_timeout', $1, false), "
               "set_config('extra_float_digits', '3', false), "
               "set_config('client_encoding', 'UTF8', false)",
               {Value(timeout)}, failure, lost))
    throw Error("The " + name_ + " refused the connection's settings: " + failure);
}

void Session::SetLockTimeout(int milliseconds) {
  lockTimeout_ = milliseconds;
  if (connection_ && PQstatus(connection_) == CONNECTION_OK) ApplySettings();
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
  pg_result* raw = PQexecParams(connection_, sql.c_str(), static_cast<int>(parameters.size()),
                                nullptr, values.data(), lengths.data(), formats.data(), 0);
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
  // A connection found broken before anything is sent is mended first: nothing was sent.
  if (PQstatus(connection_) != CONNECTION_OK) {
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK)
      throw Error("The " + name_ + " cannot be reached: " + OneLine(PQerrorMessage(connection_)) +
                  unsaved);
    ApplySettings();
  }
  std::string failure;
  bool lost = false;
  if (auto result = TryExec(sql, parameters, failure, lost)) return std::move(*result);
  if (lost && purpose == Purpose::Read) {
    PQreset(connection_);
    if (PQstatus(connection_) == CONNECTION_OK) {
      ApplySettings();
      failure.clear();
      lost = false;
      if (auto result = TryExec(sql, parameters, failure, lost)) return std::move(*result);
    }
  }
  if (lost) {
    throw Error("The connection to the " + name_ + " was lost (" + failure + ")" +
                (purpose == Purpose::Write
                     ? "; the save may not have been made. Try again once the server is back"
                     : std::string("; try again once the server is back")));
  }
  throw Error(failure + " (" + name_ + ")" + unsaved);
}

bool Session::IsConnected() const {
  return connection_ && PQstatus(connection_) == CONNECTION_OK;
}

}  // namespace engine::pg
