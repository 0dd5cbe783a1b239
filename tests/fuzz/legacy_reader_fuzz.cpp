// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader of old Access files over any bytes: the file opens and every table reads whole,
// or the reader throws engine::Error with a report naming the file or the table and row, never
// anything else, and it never takes the caller down. libmdb, which does the reading, runs in a
// child process per read (engine/Isolated_p.h), so what this target guards is that isolation
// and everything the program does with the child's answer.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/JetFile.h"

namespace {

// The input is written to a file of its own, in memory when the system has a memory file
// system. A path of /proc/self/fd (a memfd) would not do: the header is read through SQLite,
// which resolves the link to a name no one can open, so no input would reach the reader.
class InputFile {
 public:
  InputFile() {
    folder_ = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    folder_ += "/legacy-reader-fuzz-XXXXXX";
    if (!::mkdtemp(folder_.data())) std::abort();
    path_ = folder_ + "/db2.mdb";
  }
  ~InputFile() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const InputFile scratch;
  const std::string& path = scratch.Path();
  std::FILE* input = std::fopen(path.c_str(), "wb");
  if (!input || std::fwrite(data, 1, size, input) != size || std::fclose(input) != 0) std::abort();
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
