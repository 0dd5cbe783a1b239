// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TestStandby.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// Clones a running test server with pg_basebackup into a second temporary folder and runs the copy
// as its streaming standby. The order in the constructor matters: the primary's synchronous
// setting first, then the backup that copies it, then the standby's own settings, then the start.
// One admin connection to the primary serves both to change that setting and to watch replication
// until the standby streams.
const char* const kBin = "/usr/lib/postgresql/15/bin/";

void RunAsNobody(const std::string& command) {
  const std::string full =
      geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command : command;
  if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + full);
}

}  // namespace

TestStandby::TestStandby(TestServer& primary, bool synchronous) {
  std::string pattern = (std::filesystem::temp_directory_path() / "sales-standby-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  folder_ = pattern;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
      throw std::runtime_error("cannot give the standby's folder to nobody");
  }
  PgClient admin(primary.Location("postgres"));
  if (synchronous) {
    admin.Exec("ALTER SYSTEM SET synchronous_standby_names = '*'");
    admin.Exec("SELECT pg_reload_conf()");
  }
  const std::string data = (folder_ / "data").string();
  // -X stream fetches the log written during the backup, so the copy can start by itself; -c fast
  // asks for the checkpoint at once instead of a slow, spread one.
  RunAsNobody(std::string(kBin) + "pg_basebackup -R -X stream -c fast --no-sync -U postgres -h '" +
              primary.SocketFolder().string() + "' -p 5432 -D '" + data + "' >'" +
              (folder_ / "basebackup.log").string() + "' 2>&1");
  // The copy listens where the primary did; the standby gets a folder of its own.
  {
    std::ofstream settings(data + "/postgresql.conf", std::ios::app);
    // Added at the end so that it overrides the primary's socket folder, copied along with the
    // file.
    settings << "unix_socket_directories = '" << folder_.string()
             << "'\nwal_retrieve_retry_interval = '500ms'\n";
  }
  RunAsNobody(std::string(kBin) + "pg_ctl -D '" + data + "' -l '" +
              (folder_ / "server.log").string() + "' -w -s start");
  // Until the standby streams, a synchronous primary makes every commit wait.
  for (int attempt = 0;; ++attempt) {
    const std::vector<std::string> states =
        admin.Column("SELECT state || '/' || sync_state FROM pg_stat_replication");
    // Only the first row is looked at, so the primary is expected to have one standby. A standby
    // still in "catchup" is not accepted.
    if (!states.empty() && states[0] == (synchronous ? "streaming/sync" : "streaming/async"))
      return;
    // 1000 waits of 20 ms, about twenty seconds plus the queries.
    if (attempt == 1000) throw std::runtime_error("the standby does not stream");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TestStandby::~TestStandby() {
  try {
    // Immediate mode skips the clean shutdown, which data about to be deleted does not need.
    RunAsNobody(std::string(kBin) + "pg_ctl -D '" + (folder_ / "data").string() +
                "' -m immediate -w -s stop");
  } catch (const std::exception&) {
    // The folder goes anyway.
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TestStandby::Location(const std::string& database, const std::string& role) const {
  return "host=" + folder_.string() + " port=5432 dbname=" + database + " user=" + role;
}

void TestStandby::Promote() {
  // -w waits until the promotion is complete, and a failure throws.
  RunAsNobody(std::string(kBin) + "pg_ctl -D '" + (folder_ / "data").string() + "' -w -s promote");
}

}  // namespace testsupport
