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
  bool readOnly = false;  // asked for by the connection string ("Mode=Read")
};

// Jet: "Standard Jet DB" (Jet 3 and Jet 4 .mdb files); Ace: "Standard ACE DB" (Access 2007
// and later .accdb files).
enum class FileFormat { Sqlite, Jet, Ace, Unknown };

struct FileProbe {
  FileFormat format = FileFormat::Unknown;
  int accessVersion = -1;  // Jet and Ace: the version byte at 0x14 (0 Jet 3, 1 Jet 4, ...)
  bool writable = false;   // the file and its folder (for the journal) may be written
};

// Looks at the file before any database library touches it. Throws engine::Error naming the
// file when it is missing, a folder, empty or unreadable.
FileProbe ProbeFile(const std::string& path);

// The opener behind "Microsoft.Jet.OLEDB.4.0".
std::unique_ptr<Connection> OpenJetDataSource(const std::string& path, const OpenOptions& options);

// Opens a SQLite database file that ProbeFile recognised; read-only when `readOnly`.
std::unique_ptr<Connection> OpenSqliteFile(const std::string& path, bool readOnly);

// Opens a Microsoft Access file that ProbeFile recognised (Jet or Ace), always read-only.
// Throws engine::Error for a version it cannot read and for a damaged file.
std::unique_ptr<Connection> OpenAccessFile(const std::string& path);

}  // namespace engine::detail
