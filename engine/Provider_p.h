// Providers and the database files they open (private to engine/).
//
// A provider name in the connection string selects an opener; the opener looks at the file
// itself to decide how to read it. "Microsoft.Jet.OLEDB.4.0" opens SQLite database files; a
// reader for other file formats (such as a read-only reader of legacy Jet files) plugs in by
// the file's signature in OpenJetDataSource.
#pragma once

#include <memory>
#include <string>

#include "engine/Connection.h"

namespace engine::detail {

struct OpenOptions {
  bool readOnly = false;  // asked for by the connection string ("Mode=Read")
};

enum class FileFormat { Sqlite, Jet, Unknown };

struct FileProbe {
  FileFormat format = FileFormat::Unknown;
  bool writable = false;  // the file and its folder (for the journal) may be written
};

// Looks at the file before any database library touches it. Throws engine::Error naming the
// file when it is missing, a folder, empty or unreadable.
FileProbe ProbeFile(const std::string& path);

// The opener behind "Microsoft.Jet.OLEDB.4.0".
std::unique_ptr<Connection> OpenJetDataSource(const std::string& path, const OpenOptions& options);

// Opens a SQLite database file that ProbeFile recognised; read-only when `readOnly`.
std::unique_ptr<Connection> OpenSqliteFile(const std::string& path, bool readOnly);

}  // namespace engine::detail
