// Where the program's data lives when the user names it (sales --database, SALES_DATABASE): a
// database file path, or a PostgreSQL server given as a connection URI
// ("postgresql://till1@backoffice/shop") or a key=value string ("host=backoffice dbname=shop").
// The named location takes the place of the data source the main window's design gives.
#pragma once

#include <optional>
#include <string>

namespace data {

// Makes every connection opened from now on open `location` (nothing: the connection string
// each connection was given).
void UseDatabaseLocation(std::optional<std::string> location);
const std::optional<std::string>& ChosenDatabaseLocation();

}  // namespace data
