// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Damaged and foreign Access files, made from a fixture's bytes in a temporary folder: each
// gives a clear error naming the file, nothing crashes, and the import leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "LegacyFixture.h"
#include "engine/Connection.h"
#include "tests/support/TestSupport.h"
#include "tools/LegacyImport.h"

namespace legacytest {
namespace {

// Opens `path` and reads every one of `tables`; returns the first error, or "" when none.
std::string ReadEverything(const std::string& path, const std::vector<std::string>& tables) {
  try {
    const auto connection = engine::Connection::Open(ConnectionStringFor(path));
    for (const std::string& table : tables) {
      const auto rows = connection->Execute("Select * from [" + table + "]");
      rows->First(1000000);
      rows->OpenClone();
    }
  } catch (const engine::Error& error) {
    return error.what();
  }
  return "";
}

using testsupport::FolderEntries;

struct Damage {
  const char* name;
  // Makes the damaged bytes from the fixture's bytes and its page size.
  std::function<std::string(const std::string& bytes, std::size_t page)> make;
  // The complete message after "The database file '<path>' is damaged (", or nullptr when only
  // that beginning is fixed (which part libmdb stumbles on first depends on the file).
  std::function<std::string(const std::string& bytes, std::size_t page)> detail;
};

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages{
      {"cut short in a page",
       [](const std::string& bytes, std::size_t) {
         return bytes.substr(0, bytes.size() / 2 + 100);
       },
       [](const std::string& bytes, std::size_t page) {
         return "its length, " + std::to_string(bytes.size() / 2 + 100) +
                " bytes, is not a whole number of " + std::to_string(page) + "-byte pages)";
       }},
      {"cut short at a page boundary",
       [](const std::string& bytes, std::size_t page) {
         return bytes.substr(0, bytes.size() / page / 2 * page);
       },
       nullptr},
      {"the header page only",
       [](const std::string& bytes, std::size_t page) { return bytes.substr(0, page); },
       [](const std::string&, std::size_t page) {
         return "it is only " + std::to_string(page) +
                " bytes long, too short to hold its catalog)";
       }},
      {"every page but the header zeroed",
       [](const std::string& bytes, std::size_t page) {
         return bytes.substr(0, page) + std::string(bytes.size() - page, '\0');
       },
       [](const std::string&, std::size_t) { return std::string("its catalog cannot be read)"); }},
      {"the second half zeroed",
       [](const std::string& bytes, std::size_t page) {
         const std::size_t half = bytes.size() / page / 2 * page;
         return bytes.substr(0, half) + std::string(bytes.size() - half, '\0');
       },
       nullptr},
      {"every page but the header overwritten with one byte",
       [](const std::string& bytes, std::size_t page) {
         return bytes.substr(0, page) + std::string(bytes.size() - page, '\xAA');
       },
       nullptr},
  };
  return damages;
}

TEST(DamagedLegacyFile, GivesAClearErrorAndNoCrash) {
  REQUIRE_LEGACY_FIXTURES();
  for (const LegacyFixture& fixture : Fixtures()) {
    const std::string original = ReadFile(FixturePath(fixture.file));
    const std::size_t page = fixture.version == 3 ? 2048 : 4096;
    for (const Damage& damage : Damages()) {
      SCOPED_TRACE(std::string(fixture.file) + ": " + damage.name);
      testsupport::TempDir dir;
      const std::string path = dir.File("db2.mdb");
      WriteFile(path, damage.make(original, page));
      const std::string message = ReadEverything(path, fixture.tables);
      const std::string damaged = "The database file '" + path + "' is damaged (";
      EXPECT_EQ(message.rfind(damaged, 0), 0u) << message;
      if (damage.detail) {
        EXPECT_EQ(message, damaged + damage.detail(original, page));
      }

      // The import says the same and writes nothing, not even a temporary file.
      const RunResult run = RunSalesdb({"import", path, dir.File("new.db2.mdb")});
      EXPECT_EQ(run.exitCode, 1) << run.output;
      EXPECT_NE(run.output.find("salesdb: " + damaged), std::string::npos) << run.output;
      EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb"}));
    }
  }
}

// One changed or cut copy of a fixture.
struct Variant {
  std::string what;  // "jet3-testV1997.mdb, byte 0x1023 flipped"
  std::string bytes;
};

// Copies cut at each of the first 8 page boundaries (the header and the catalog) and then at
// every 4th, and every copy with one byte flipped (all its bits) at 0x23 and then every 0x800
// bytes: the catalog's pages and every kind of page of every fixture get their share.
std::vector<Variant> CutAndFlippedCopies(const LegacyFixture& fixture, const std::string& bytes) {
  const std::size_t page = fixture.version == 3 ? 2048 : 4096;
  std::vector<Variant> variants;
  for (std::size_t end = page; end < bytes.size(); end += end < 8 * page ? page : 4 * page)
    variants.push_back(
        {std::string(fixture.file) + ", cut after " + std::to_string(end / page) + " pages",
         bytes.substr(0, end)});
  for (std::size_t at = 0x23; at < bytes.size(); at += 0x800) {
    Variant flipped{std::string(fixture.file) + ", byte " + std::to_string(at) + " flipped", bytes};
    flipped.bytes[at] = static_cast<char>(~flipped.bytes[at]);
    variants.push_back(std::move(flipped));
  }
  return variants;
}

// A report the user can act on: it names the file, or the table and row that cannot be read.
// Names the user's file or a table of it, never salesdb's own temporary file.
bool IsClearReport(const std::string& message, const std::string& path) {
  if (message.find(".salesdb-") != std::string::npos) return false;
  return message.find("'" + path + "'") != std::string::npos || message.rfind("Table '", 0) == 0;
}

// libmdb is not written for damaged files: one changed byte (0x1023 of the Jet 3 fixture) made
// it crash the program at start-up, and `salesdb import` too. No copy may take the open or the
// import down; each reads whole or gives a clear report, and a failed import leaves nothing.
// Points temporary folders at memory while it lives, when the system has a memory file system:
// the import commits durably, and a thousand synced files on a disk take minutes.
class TemporaryFoldersInMemory {
 public:
  TemporaryFoldersInMemory() {
    if (const char* now = std::getenv("TMPDIR")) previous_ = now;
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
  }
  ~TemporaryFoldersInMemory() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFoldersInMemory(const TemporaryFoldersInMemory&) = delete;
  TemporaryFoldersInMemory& operator=(const TemporaryFoldersInMemory&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Regression: a damaged Access file crashed the program inside libmdb.
TEST(DamagedLegacyFile, NoCutOrFlippedCopyTakesTheOpenOrTheImportDown) {
  REQUIRE_LEGACY_FIXTURES();
  const TemporaryFoldersInMemory inMemory;
  std::size_t variants = 0;
  std::size_t readWhole = 0;
  std::size_t crashedTheReader = 0;
  for (const LegacyFixture& fixture : Fixtures()) {
    const std::string original = ReadFile(FixturePath(fixture.file));
    std::size_t sample = 0;
    std::size_t imported = 0;
    for (const Variant& variant : CutAndFlippedCopies(fixture, original)) {
      SCOPED_TRACE(variant.what);
      ++variants;
      testsupport::TempDir dir;
      const std::string path = dir.File("db2.mdb");
      WriteFile(path, variant.bytes);
      // The program's open path: the connection, then every table read as a dataset reads it.
      const std::string message = ReadEverything(path, fixture.tables);
      if (message.empty()) ++readWhole;
      EXPECT_TRUE(message.empty() || IsClearReport(message, path)) << message;
      if (message.find("the old-format reader crashed") != std::string::npos) ++crashedTheReader;

      // The import of every copy the open refused, and of one in 8 of the rest: in this process
      // (what `salesdb import` runs), and as the program itself for one in 4 of those.
      if (message.empty() && sample++ % 8 != 0) continue;
      const std::string target = dir.File("new.db2.mdb");
      try {
        tools::ImportLegacyDatabase(path, target);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb", "new.db2.mdb"}));
      } catch (const engine::Error& error) {
        EXPECT_TRUE(IsClearReport(error.what(), path)) << error.what();
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb"}));
      }
      if (imported++ % 4 != 0) continue;
      std::filesystem::remove(target);
      const RunResult run = RunSalesdb({"import", path, target});
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.output;
      if (run.exitCode == 1) {
        EXPECT_NE(run.output.find("salesdb: "), std::string::npos) << run.output;
      }
    }
  }
  std::printf(
      "[ figures ] %zu cut or flipped copies: %zu read whole, %zu reported (%zu of them "
      "crashed the old-format reader in its child process)\n",
      variants, readWhole, variants - readWhole, crashedTheReader);
}

TEST(DamagedLegacyFile, TheJet3FileWithByte0x1023ChangedIsReportedNotFatal) {
  REQUIRE_LEGACY_FIXTURES();
  std::string bytes = ReadFile(FixturePath("jet3-testV1997.mdb"));
  bytes[0x1023] = static_cast<char>(~bytes[0x1023]);
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  WriteFile(path, bytes);
  const std::string message = ReadEverything(path, {});
  EXPECT_EQ(message.rfind("The database file '" + path + "' is damaged (", 0), 0u) << message;
  const RunResult run = RunSalesdb({"import", path, dir.File("new.db2.mdb")});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("salesdb: " + message), std::string::npos) << run.output;
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb"}));
}

struct LongValueDamage {
  std::uint32_t header;  // the first word of the OLE value's header: its length and kind
  const char* holds;
};

TEST(DamagedLegacyFile, ALongValueWhosePagesDoNotAddUpIsNamed) {
  REQUIRE_LEGACY_FIXTURES();
  const std::string original = ReadFile(FixturePath("jet4-test2.mdb"));
  // The header of the one OLE object, 22970 bytes on a chain of pages.
  const std::string stored("\xBA\x59\x00\x00", 4);
  const std::size_t at = original.find(stored);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(original.find(stored, at + 1), std::string::npos);
  const LongValueDamage cases[] = {
      {22970 + 3 * 4096, "a long value whose pages end early"},
      {0x3FFFFFFF, "a long value longer than its file"},
  };
  for (const LongValueDamage& c : cases) {
    SCOPED_TRACE(c.holds);
    testsupport::TempDir dir;
    const std::string path = dir.File("db2.mdb");
    std::string bytes = original;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(c.header >> (8 * i));
    WriteFile(path, bytes);
    EXPECT_EQ(
        ReadEverything(path, {"MSP_PROJECTS"}),
        std::string("Table 'MSP_PROJECTS', row 1: column 'RESERVED_BINARY_DATA' holds ") + c.holds);
    const RunResult run = RunSalesdb({"import", path, dir.File("new.db2.mdb")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"db2.mdb"}));
  }
}

struct Header {
  const char* name;
  std::string bytes;  // the file's first 32 bytes; pages of zeros follow
  std::string message;
};

TEST(DamagedLegacyFile, TellsOtherAccessVersionsAndLookAlikesApart) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  const std::string start("\0\1\0\0", 4);
  const auto header = [&](const char* magic, char version) {
    std::string bytes = start + std::string(magic, 16) + std::string(1, version);
    return bytes + std::string(32 - bytes.size(), '\0');
  };
  const Header cases[] = {
      {"Access 2007", header("Standard ACE DB\0", 2),
       "'" + path +
           "' is a Microsoft Access 2007 or later database file (.accdb); only SQLite database "
           "files and the older Access format (Jet 3 and Jet 4) can be opened"},
      {"an unknown Jet version", header("Standard Jet DB\0", 7),
       "'" + path +
           "' is a Microsoft Access database file of an unknown version (7); only Jet 3 and Jet "
           "4 can be read"},
      {"the name without the page type",
       std::string("\1\1\0\0Standard Jet DB\0", 20) + std::string(12, '\0'),
       "'" + path + "' is not a database file"},
      {"a Jet 4 header on too few pages", header("Standard Jet DB\0", 1),
       "The database file '" + path +
           "' is damaged (it is only 8192 bytes long, too short to "
           "hold its catalog)"},
  };
  for (const Header& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.bytes + std::string(8192 - c.bytes.size(), '\0'));
    EXPECT_EQ(ReadEverything(path, {}), c.message);
  }
}

}  // namespace
}  // namespace legacytest
