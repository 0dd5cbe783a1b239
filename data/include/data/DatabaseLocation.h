// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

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
// Begins connecting to the server the user named, if any, so that the connection is under way
// while the window is made (engine::Connection::ConnectAhead); the main window's connection
// then opens it as always, and reports its failures.
void ConnectAheadToChosenDatabase();

// What the connection's start-up report adds, after a blank line, to the engine's message when
// the connection fails to open: the program's word on where it looked and how to put a
// database there, which only the program knows. Empty (the default): nothing is added. The
// datasets' reports of the same failure never add it.
void SetOpenFailureAdvice(std::string advice);
const std::string& OpenFailureAdvice();

}  // namespace data
