// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/Connection.h"

#include <filesystem>

#include "Provider_p.h"
#include "engine/ConnectionString.h"
#include "platform/Text.h"

namespace engine {
namespace detail {

// Opens a database from a connection string. Connection::Open parses the settings, finds the
// provider in kProviders and calls its opener, first resolving the data source when it is a file
// path. The file opener then goes by the format ProbeFile reports and not by the provider's name,
// so a SQLite file opens under the Jet provider. Settings that Open cannot use end in an Error.
std::unique_ptr<Connection> OpenJetDataSource(const std::string& path, const OpenOptions& options) {
  const FileProbe probe = ProbeFile(path);
  switch (probe.format) {
    case FileFormat::Sqlite:
      // A file that may not be written says so first: asking for reading only changes nothing.
      return OpenSqliteFile(path, probe,
                            probe.readOnly == ReadOnlyCause::None && options.readOnly
                                ? ReadOnlyCause::Asked
                                : probe.readOnly);
    case FileFormat::Jet:
    case FileFormat::Ace:
      return OpenAccessFile(path);
    case FileFormat::Unknown:
      break;
  }
  // Only an unrecognised format gets here; the recognised ones return inside the switch.
  throw Error("'" + path + "' is not a database file");
}

}  // namespace detail

namespace {

using Opener = std::unique_ptr<Connection> (*)(const std::string&, const detail::OpenOptions&);

struct ProviderEntry {
  std::string_view name;
  Opener open;
  bool fileSource;  // the data source is a file path, resolved against the working directory
};

// The message for an unknown provider in Connection::Open spells these names out by hand, so a new
// entry needs a change there too.
constexpr ProviderEntry kProviders[] = {
    {"Microsoft.Jet.OLEDB.4.0", &detail::OpenJetDataSource, true},
    {"PostgreSQL", &detail::OpenServer, false},
};

// "Mode=Read" (or its number, 1) asks for a read-only connection; other modes share the file
// for reading and writing, which is what the engine always does.
bool AsksReadOnly(const ConnectionString& settings) {
  // Without a Mode setting there is no value, and the connection is not asked to be read-only.
  const auto mode = settings.Get("Mode");
  return mode && (platform::SameText(*mode, "read") || *mode == "1");
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(std::string_view connectionString,
                                             std::string_view workingDirectory,
                                             std::shared_ptr<ServerWait> wait) {
  const ConnectionString settings = ConnectionString::Parse(connectionString);
  const auto provider = settings.Get("Provider");
  if (!provider || provider->empty())
    throw Error("The connection string names no provider (Provider=...)");
  const ProviderEntry* entry = nullptr;
  for (const ProviderEntry& candidate : kProviders) {
    if (platform::SameText(candidate.name, *provider)) entry = &candidate;
  }
  if (!entry)
    throw Error("Provider '" + *provider +
                "' cannot be found; the providers this program supports are "
                "Microsoft.Jet.OLEDB.4.0 and PostgreSQL");
  const auto dataSource = settings.Get("Data Source");
  if (!dataSource || dataSource->empty())
    throw Error("The connection string names no data source (Data Source=...)");
  detail::OpenOptions options;
  options.readOnly = AsksReadOnly(settings);
  options.wait = std::move(wait);
  // A server's data source is passed on as written, before the working directory is looked at, so
  // trouble with that directory cannot stop a server connection.
  if (!entry->fileSource) return entry->open(*dataSource, options);
  std::string directory(workingDirectory);
  // An empty argument stands for the process's current directory.
  if (directory.empty()) {
    // With an error_code, current_path reports a failure here instead of throwing its own
    // exception type, so callers get an Error with the reason.
    std::error_code failure;
    directory = std::filesystem::current_path(failure).string();
    if (failure)
      throw Error("The working directory cannot be determined (" + failure.message() + ")");
  }
  return entry->open(ResolveDataSource(*dataSource, directory), options);
}

// Acts only for PostgreSQL with a non-empty data source, handing it on unchanged just as Open
// does. A missing provider or data source is passed over without an error, whereas Open throws for
// either.
void Connection::ConnectAhead(std::string_view connectionString) {
  const ConnectionString settings = ConnectionString::Parse(connectionString);
  const auto provider = settings.Get("Provider");
  const auto dataSource = settings.Get("Data Source");
  if (provider && dataSource && !dataSource->empty() && platform::SameText(*provider, "PostgreSQL"))
    detail::ConnectAheadToServer(*dataSource);
}

}  // namespace engine
