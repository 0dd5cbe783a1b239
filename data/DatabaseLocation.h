// Where the program's data lives when the user names it (sales --database, SALES_DATABASE): a
// database file path, or a PostgreSQL server given as a connection URI
// ("postgresql://till1@backoffice/shop") or a key=value string ("host=backoffice dbname=shop").
// The named location takes the place of the data source the main window's design gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace data {

// Whether `location` names a database server rather than a file: it begins with
// postgresql:// or postgres://, or with a setting "keyword=" of the server's client library.
bool IsServerLocation(std::string_view location);

// The connection string that opens `location`: the PostgreSQL provider for a server, the
// file provider for a path.
std::string ConnectionStringForLocation(std::string_view location);

// Makes every connection opened from now on open `location` (nothing: the connection string
// each connection was given).
void UseDatabaseLocation(std::optional<std::string> location);
const std::optional<std::string>& ChosenDatabaseLocation();

}  // namespace data
