// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader of old Access files over any bytes: the file opens and every table reads whole,
// or the reader throws engine::Error with a report naming the file or the table and row, never
// anything else, and it never takes the caller down. libmdb, which does the reading, runs in a
// child process per read (engine/Isolated_p.h), so what this target guards is that isolation
// and everything the program does with the child's answer.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/JetFile.h"

namespace {

// The input lives in memory, not on disk; the reader opens it by this path.
int InputFile() {
  static const int fd = ::memfd_create("db2.mdb", 0);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = InputFile();
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    engine::JetFile file(path, std::chrono::seconds(2));
    for (const std::string& name : file.TableNames()) {
      const engine::JetTable table = file.ReadTable(name);
      const auto rows = file.ReadRows(table);
      if (table.rowCount > rows.size()) {
        std::fprintf(stderr, "table '%s' read %zu of its %zu rows without a report\n", name.c_str(),
                     rows.size(), table.rowCount);
        std::abort();
      }
    }
  } catch (const engine::Error& error) {
    const std::string message = error.what();
    if (message.find("'" + path + "'") == std::string::npos && message.rfind("Table '", 0) != 0) {
      std::fprintf(stderr, "a report that names neither the file nor a table: %s\n",
                   message.c_str());
      std::abort();
    }
  }
  return 0;
}
