// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TestPooler.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// Writes a PgBouncer configuration into a fresh temporary folder, starts the pooler over a test
// server's unix socket, and stops and deletes it at the end. The constructor writes the files,
// hands them to nobody under root, launches the pooler and returns only once a query has passed
// through it. The folder path is the one piece of state: the pid file and the socket are both
// found through it.
bool IsRoot() {
  return geteuid() == 0;
}

void RunAsNobody(const std::string& command) {
  const std::string full =
      IsRoot() ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command : command;
  if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + full);
}

pid_t PidIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

}  // namespace

TestPooler::TestPooler(const TestServer& server, const std::vector<std::string>& roles,
                       int poolSize) {
  std::string pattern = (std::filesystem::temp_directory_path() / "sales-pooler-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  folder_ = pattern;
  {
    // The block closes both streams, so the files are fully written before the pooler reads them.
    std::ofstream users(folder_ / "users.txt");
    for (const std::string& role : roles) users << '"' << role << "\" \"\"\n";
    std::ofstream settings(folder_ / "pgbouncer.ini");
    settings << "[databases]\n* = host=" << server.SocketFolder().string() << " port=5432\n"
             << "[pgbouncer]\n"
             << "pool_mode = transaction\n"
             << "default_pool_size = " << poolSize << "\n"
             << "max_client_conn = 1000\n"
             << "auth_type = trust\n"
             << "auth_file = " << (folder_ / "users.txt").string() << "\n"
             << "unix_socket_dir = " << folder_.string() << "\n"
             << "listen_port = 6432\n"
             << "logfile = " << (folder_ / "pgbouncer.log").string() << "\n"
             << "pidfile = " << (folder_ / "pgbouncer.pid").string() << "\n";
  }
  if (IsRoot()) {
    const passwd* nobody = getpwnam("nobody");
    // The folder itself changes owner too, because the pooler creates its socket, log and pid file
    // there.
    for (const auto& path : {folder_, folder_ / "users.txt", folder_ / "pgbouncer.ini"}) {
      if (!nobody || chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
        throw std::runtime_error("cannot give the pooler's folder to nobody");
    }
  }
  RunAsNobody("/usr/sbin/pgbouncer -q -d '" + (folder_ / "pgbouncer.ini").string() + "'");
  // The pooler answers once it has opened its socket; until then a connection is refused.
  for (int attempt = 0;; ++attempt) {
    try {
      // The first role logs in for this check, so `roles` must hold at least one.
      PgClient(Location("postgres", roles.at(0))).Exec("SELECT 1");
      return;
    } catch (const std::runtime_error&) {
      // Attempts 0 to 199 each sleep 25 ms, about five seconds in all; the next failure passes on
      // the client's own error.
      if (attempt == 200) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

TestPooler::~TestPooler() {
  const pid_t pid = PidIn(folder_ / "pgbouncer.pid");
  // A missing pid file reads as 0, which kill would take to mean the caller's whole process group.
  if (pid > 0 && kill(pid, SIGTERM) == 0) {
    // Signal 0 only asks whether the process still exists; the wait ends after 400 x 10 ms, four
    // seconds.
    for (int i = 0; i < 400 && kill(pid, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TestPooler::Location(const std::string& database, const std::string& role) const {
  return "host=" + folder_.string() + " port=6432 dbname=" + database + " user=" + role;
}

}  // namespace testsupport
