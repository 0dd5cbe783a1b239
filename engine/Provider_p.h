// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Providers and the database files they open (private to engine/).
//
// A provider name in the connection string selects an opener; the opener looks at the file
// itself to decide how to read it. "Microsoft.Jet.OLEDB.4.0" opens SQLite database files, and
// legacy Microsoft Access (Jet 3 and Jet 4) files read-only; the file's first bytes decide.
#pragma once

#include <memory>
#include <string>

#include "engine/Connection.h"

namespace engine::detail {

struct OpenOptions {
  bool readOnly = false;             // asked for by the connection string ("Mode=Read")
  std::shared_ptr<ServerWait> wait;  // told about the waits for a server, from the connect on
};

// Jet: "Standard Jet DB" (Jet 3 and Jet 4 .mdb files); Ace: "Standard ACE DB" (Access 2007
// and later .accdb files).
enum class FileFormat { Sqlite, Jet, Ace, Unknown };

// Why a database file is open read-only: nothing bars writing (None), the file may not be
// written, its folder may not be written (SQLite makes its journal there, so no save could
// commit), it lies on a file system mounted read-only, or the connection string asks for it
// ("Mode=Read").
enum class ReadOnlyCause { None, File, Folder, Mount, Asked };

struct FileProbe {
  FileFormat format = FileFormat::Unknown;
  int accessVersion = -1;  // Jet and Ace: the version byte at 0x14 (0 Jet 3, 1 Jet 4, ...)
  ReadOnlyCause readOnly = ReadOnlyCause::None;  // what bars writing it, if anything
  bool writeAheadLog = false;                    // SQLite: the header says write-ahead-log mode
};

// What bars writing a file, from what the system says: whether its file system is mounted
// read-only, and the errno of asking for write access to the file and to its folder (0 when
// granted). A file system mounted read-only comes first, as it bars both.
ReadOnlyCause WriteBar(bool readOnlyMount, int fileAccessError, int folderAccessError);

// What bars writing the file `path` as the system shows it now (WriteBar of what it answers).
ReadOnlyCause WriteBarNow(const std::string& path);

// "you do not have permission to write it" and the like, for the file `path` opened read-only
// for `cause` (not None).
std::string ReadOnlyBecause(ReadOnlyCause cause, const std::string& path);

// Looks at the file: what it is and whether it may be written. Its first bytes are read
// through SQLite (sqlite::ReadFileStart), never by a descriptor of this program's own, so a
// probe while another connection has the file open keeps that connection's locks. Throws
// engine::Error naming the file when it is missing, a folder, empty or unreadable.
FileProbe ProbeFile(const std::string& path);

// The opener behind "Microsoft.Jet.OLEDB.4.0".
std::unique_ptr<Connection> OpenJetDataSource(const std::string& path, const OpenOptions& options);

// Opens a SQLite database file that ProbeFile recognised; read-only, saying why, unless `cause`
// is None.
std::unique_ptr<Connection> OpenSqliteFile(const std::string& path, const FileProbe& probe,
                                           ReadOnlyCause cause);

// Opens a Microsoft Access file that ProbeFile recognised (Jet or Ace), always read-only.
// Throws engine::Error for a version it cannot read and for a damaged file.
std::unique_ptr<Connection> OpenAccessFile(const std::string& path);

// The opener behind "PostgreSQL": `location` is a libpq connection URI or key=value string.
std::unique_ptr<Connection> OpenServer(const std::string& location, const OpenOptions& options);
// Begins connecting to the server at `location` for the next OpenServer (Connection::ConnectAhead).
void ConnectAheadToServer(const std::string& location);

}  // namespace engine::detail
