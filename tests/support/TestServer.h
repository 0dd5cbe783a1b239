// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A real PostgreSQL 15 server for the tests: a cluster made with initdb in a fresh temporary
// folder, listening only on a unix socket in that folder, stopped and removed at the end. The
// server refuses to run as root, so under root the folder belongs to nobody and every server
// program runs as nobody (setpriv). Each test program makes its own cluster, so two programs
// running at once never share one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct pg_conn;

namespace testsupport {

class TestServer {
 public:
  // Makes the cluster, starts it and creates the database "shop".
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // The server every test of this program shares, started at the first call.
  static TestServer& Shared();

  // "host=<socket folder> port=5432 dbname=<database> user=<role>"
  std::string Location(const std::string& database = "shop",
                       const std::string& role = "postgres") const;
  const std::filesystem::path& SocketFolder() const { return folder_; }

  // Stops the server (fast: sessions are cut off) and starts it again.
  void Restart();
  void Stop();
  void Start();
  // Kills the server's main process with SIGKILL, as a machine that dies leaves it: nothing is
  // shut down; its sessions end as they notice. The folder is still removed at the end.
  void Kill();
  const std::filesystem::path& DataFolder() const { return data_; }

  // Turns on password checks for `role` over the socket (scram), with `password`; other roles
  // keep logging in without one.
  void RequirePassword(const std::string& role, const std::string& password);

 private:
  void RunAsOwner(const std::string& command) const;
  std::filesystem::path folder_;
  std::filesystem::path data_;
  std::vector<std::string> passwordRoles_;
};

// A direct connection to the test server, playing "another program": it builds fixtures and
// reads tables back. Failures throw std::runtime_error with the server's message.
class PgClient {
 public:
  explicit PgClient(const std::string& location);
  ~PgClient();
  PgClient(const PgClient&) = delete;
  PgClient& operator=(const PgClient&) = delete;

  void Exec(const std::string& sql);
  // Runs `sql` with parameters bound in order ($1, $2, ...); "<null>" binds null.
  void Exec(const std::string& sql, const std::vector<std::string>& parameters);
  // Every row of `sql`, each value as text, null as "<null>".
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  // The first column of every row of `sql`.
  std::vector<std::string> Column(const std::string& sql);

 private:
  pg_conn* connection_ = nullptr;
};

// product100 and Sale110 on the server with the columns the main window binds, each with the
// hidden identity column that keeps rows in order and the hidden key of new rows.
void CreateServerSalesTables(PgClient& db);

}  // namespace testsupport
