// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TestServer.h"

#include "tests/support/TestSupport.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

// Runs a private PostgreSQL cluster by shelling out to initdb and pg_ctl, and talks to it through
// libpq. The constructor goes from an empty folder to a running server with a database in it;
// settings are written between initdb and the first start. Everything lives under one temporary
// folder, which is also where clients find the socket. The client class turns each libpq failure
// into an exception that carries the server's message.
const char* const kBin = "/usr/lib/postgresql/15/bin/";

bool IsRoot() {
  return geteuid() == 0;
}

}  // namespace

TestServer::TestServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sales-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  folder_ = pattern;
  data_ = folder_ / "data";
  if (IsRoot()) {
    const passwd* nobody = getpwnam("nobody");
    // Done before initdb, which under root runs as nobody and must be able to create the data
    // folder inside.
    if (!nobody || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
      throw std::runtime_error("cannot give the server's folder to nobody");
  }
  RunAsOwner(std::string(kBin) + "initdb -D '" + (folder_ / "data").string() +
             "' -A trust -U postgres --no-sync -E UTF8 --locale=C.UTF-8 >'" +
             (folder_ / "initdb.log").string() + "' 2>&1");
  // Only the socket in the folder; no TCP port, so programs running at once never meet.
  std::ofstream settings(folder_ / "data" / "postgresql.conf", std::ios::app);
  // Appended after initdb's own lines: when a setting appears twice, PostgreSQL takes the last
  // one.
  settings << "listen_addresses = ''\nunix_socket_directories = '" << folder_.string()
           << "'\nfsync = off\nmax_connections = 40\n";
  settings.close();
  Start();
  // Connects to "postgres", which initdb makes, because "shop" does not exist yet.
  PgClient(Location("postgres")).Exec("CREATE DATABASE shop");
}

TestServer::~TestServer() {
  try {
    // Throws when pg_ctl fails, for example after a test has already stopped the server; an
    // exception leaving a destructor would end the program.
    Stop();
  } catch (const std::exception&) {
    // The folder goes anyway.
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

TestServer& TestServer::Shared() {
  // Built at the first call and destroyed at normal program exit; if the constructor throws, the
  // next call tries again.
  static TestServer server;
  return server;
}

// setpriv changes the user of the server program only: a redirection in `command` is opened by the
// shell, still as the current user.
void TestServer::RunAsOwner(const std::string& command) const {
  const std::string full =
      IsRoot() ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command : command;
  if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + full);
}

void TestServer::Start() {
  // -w returns only when the server accepts connections, so callers may connect straight away.
  RunAsOwner(std::string(kBin) + "pg_ctl -D '" + (folder_ / "data").string() + "' -l '" +
             (folder_ / "server.log").string() + "' -w -s start");
}

void TestServer::Stop() {
  // -w waits for the shutdown to finish, so Restart can start on the same data folder at once.
  RunAsOwner(std::string(kBin) + "pg_ctl -D '" + (folder_ / "data").string() +
             "' -m fast -w -s stop");
}

void TestServer::Kill() {
  std::ifstream pidFile(data_ / "postmaster.pid");
  pid_t pid = 0;
  // The file's first line is the main process's pid; if the file is missing, pid ends as 0 and the
  // check below throws instead of signalling.
  pidFile >> pid;
  if (pid <= 0 || kill(pid, SIGKILL) != 0) throw std::runtime_error("the server is not running");
}

void TestServer::Restart() {
  Stop();
  Start();
}

std::string TestServer::Location(const std::string& database, const std::string& role) const {
  return "host=" + folder_.string() + " port=5432 dbname=" + database + " user=" + role;
}

void TestServer::RequirePassword(const std::string& role, const std::string& password) {
  PgClient admin(Location("postgres"));
  // Holds for this session only, so the password set next is stored in the form the scram rule
  // needs.
  admin.Exec("SET password_encryption = 'scram-sha-256'");
  admin.Exec("ALTER ROLE \"" + role + "\" PASSWORD '" + password + "'");
  std::ofstream rules(folder_ / "data" / "pg_hba.conf");
  // PostgreSQL uses the first rule that matches, so the password roles stand before the catch-all.
  // After calls for a and then b the file reads: b scram, a scram, all trust.
  rules << "local all " << role << " scram-sha-256\n";
  for (const std::string& other : passwordRoles_)
    rules << "local all " << other << " scram-sha-256\n";
  rules << "local all all trust\n";
  passwordRoles_.push_back(role);
  // Closed first so that the reload finds complete rules. Rules are checked at login, so the admin
  // session goes on working.
  rules.close();
  admin.Exec("SELECT pg_reload_conf()");
}

PgClient::PgClient(const std::string& location) {
  connection_ = PQconnectdb(location.c_str());
  if (PQstatus(connection_) != CONNECTION_OK) {
    // Copied before PQfinish frees the text. The connection must be finished here, since a
    // constructor that throws never reaches its destructor.
    const std::string message = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error(message);
  }
}

PgClient::~PgClient() {
  PQfinish(connection_);
}

void PgClient::Exec(const std::string& sql) {
  Exec(sql, {});
}

void PgClient::Exec(const std::string& sql, const std::vector<std::string>& parameters) {
  // Holds pointers into `parameters`, not copies; a null pointer binds null.
  std::vector<const char*> values;
  for (const std::string& parameter : parameters)
    values.push_back(parameter == "<null>" ? nullptr : parameter.c_str());
  // Without parameters PQexec takes several statements in one string, which
  // CreateServerSalesTables needs; PQexecParams takes just one.
  std::unique_ptr<PGresult, void (*)(PGresult*)> result(
      parameters.empty() ? PQexec(connection_, sql.c_str())
                         : PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0),
      PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw std::runtime_error(PQerrorMessage(connection_));
}

std::vector<std::vector<std::string>> PgClient::Rows(const std::string& sql) {
  std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(connection_, sql.c_str()), PQclear);
  // A statement that returns no result set, such as an INSERT without RETURNING, also throws here.
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
    throw std::runtime_error(PQerrorMessage(connection_));
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    std::vector<std::string> values;
    for (int column = 0; column < PQnfields(result.get()); ++column) {
      values.push_back(PQgetisnull(result.get(), row, column)
                           ? std::string("<null>")
                           : std::string(PQgetvalue(result.get(), row, column)));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

std::vector<std::string> PgClient::Column(const std::string& sql) {
  std::vector<std::string> column;
  for (auto& row : Rows(sql)) column.push_back(row.at(0));
  return column;
}

void CreateServerSalesTables(PgClient& db) {
  db.Exec(SalesTablesSql({.server = true}));
}

}  // namespace testsupport
