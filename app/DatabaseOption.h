// The database the user names when starting the program: `--database LOCATION` (or
// `--database=LOCATION`), else the environment variable SALES_DATABASE; the option wins.
// LOCATION is a db2.mdb path or a PostgreSQL server (data/DatabaseLocation.h).
#pragma once

#include <optional>
#include <string>

namespace app {

// The location named by the arguments or by `environment` (the value of SALES_DATABASE, or
// null); nothing when neither names one, so that the design's db2.mdb is opened.
std::optional<std::string> ChosenDatabase(int argc, char** argv, const char* environment);

}  // namespace app
