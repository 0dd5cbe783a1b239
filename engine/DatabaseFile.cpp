// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Provider_p.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Sqlite_p.h"
#include "engine/Value.h"

namespace engine::detail {
namespace {

// The lengths are given because these texts hold zero bytes, at which a plain C string would end.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
// Microsoft Access files begin with the page type 00 01 00 00 and name their engine at offset
// 4: Jet 3 and 4 (.mdb) and ACE (.accdb); the version byte follows at 0x14.
constexpr std::string_view kAccessStart{"\0\1\0\0", 4};
constexpr std::string_view kJetMagic{"Standard Jet DB\0", 16};
constexpr std::string_view kAceMagic{"Standard ACE DB\0", 16};
// The 16 bytes of the engine name fill offsets 4 to 19, so the version byte at 20 comes right
// after them.
constexpr std::size_t kAccessMagicAt = 4;
constexpr std::size_t kAccessVersionAt = 0x14;

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// The folder that holds `path`, "." for a bare file name.
std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// 0 when this process may write `path`, else the reason's errno.
int AccessError(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

}  // namespace

FileProbe ProbeFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw Error("Could not find file " + Quoted(path));
    if (errno == EACCES)
      throw Error("You do not have permission to reach the file " + Quoted(path));
    throw Error("Could not open the file " + Quoted(path) + " (" + std::strerror(errno) + ")");
  }
  if (S_ISDIR(status.st_mode)) throw Error(Quoted(path) + " is a folder, not a database file");
  if (!S_ISREG(status.st_mode)) throw Error(Quoted(path) + " is not a database file");
  if (status.st_size == 0) throw Error(Quoted(path) + " is an empty file, not a database file");

  const std::string header = sqlite::ReadFileStart(path, 32);
  FileProbe probe;
  if (header.compare(0, kSqliteMagic.size(), kSqliteMagic) == 0) {
    probe.format = FileFormat::Sqlite;
    // The file format's read and write versions: 2 in write-ahead-log mode.
    probe.writeAheadLog = header.size() >= 20 && (header[18] == 2 || header[19] == 2);
  } else if (header.size() > kAccessVersionAt &&
             header.compare(0, kAccessStart.size(), kAccessStart) == 0) {
    if (header.compare(kAccessMagicAt, kJetMagic.size(), kJetMagic) == 0)
      probe.format = FileFormat::Jet;
    else if (header.compare(kAccessMagicAt, kAceMagic.size(), kAceMagic) == 0)
      probe.format = FileFormat::Ace;
    probe.accessVersion = static_cast<unsigned char>(header[kAccessVersionAt]);
  }
  probe.readOnly = WriteBarNow(path);
  return probe;
}

ReadOnlyCause WriteBarNow(const std::string& path) {
  // SQLite writes its journal beside the file, so writing needs the folder too.
  struct statvfs volume {};
  const bool readOnlyMount =
      ::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
  return WriteBar(readOnlyMount, AccessError(path), AccessError(FolderOf(path)));
}

// The mount is tested first because it also makes the access checks fail. With no mount flag, 0
// for the file and EACCES for the folder, the answer is Folder.
ReadOnlyCause WriteBar(bool readOnlyMount, int fileAccessError, int folderAccessError) {
  if (readOnlyMount || fileAccessError == EROFS || folderAccessError == EROFS)
    return ReadOnlyCause::Mount;
  if (fileAccessError != 0) return ReadOnlyCause::File;
  if (folderAccessError != 0) return ReadOnlyCause::Folder;
  return ReadOnlyCause::None;
}

// Gives a clause to set into a longer sentence. WriteBar never returns Asked, so that cause has to
// be set by a caller.
std::string ReadOnlyBecause(ReadOnlyCause cause, const std::string& path) {
  switch (cause) {
    case ReadOnlyCause::File:
      return "you do not have permission to write it";
    case ReadOnlyCause::Folder:
      return "you do not have permission to write in its folder " + Quoted(FolderOf(path)) +
             ", where saving makes its journal file";
    case ReadOnlyCause::Mount:
      return "it lies on a file system that is mounted read-only";
    case ReadOnlyCause::Asked:
      return "the connection string asks for it (Mode=Read)";
    case ReadOnlyCause::None:
      break;
  }
  return "it is open read-only";
}

}  // namespace engine::detail
