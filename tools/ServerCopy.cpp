// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/ServerCopy.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/Connection.h"
#include "engine/ConnectionString.h"
#include "engine/NewDatabase.h"
#include "engine/NewServerTables.h"
#include "tools/FileInProgress.h"

namespace tools {
namespace {

// Rows fetched at a time by EachRow and Check, and also the step between progress calls in
// CopyDatabase.
constexpr std::size_t kPage = 4096;
// CopyDatabase fills its recordsets and plans in this order, so index t means the same table in
// both. The same list names what is dropped when a committed server copy has to be undone.
const std::vector<std::string> kTables = {"product100", "Sale110"};

// Tells which kinds have a length that Measure may have to widen.
bool IsText(engine::ColumnKind kind) {
  return kind == engine::ColumnKind::WideString || kind == engine::ColumnKind::String ||
         kind == engine::ColumnKind::FixedChar;
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (binary 10xxxxxx). "é" is C3
// A9: C3 counts, A9 masks to 0x80 and does not, giving 1.
std::size_t Characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Calls `visit` with every row of `table`, in order, a page at a time.
template <typename Visit>
void EachRow(engine::Recordset& table, Visit visit) {
  std::vector<engine::Row> page = table.First(kPage);
  while (!page.empty()) {
    for (const engine::Row& row : page) visit(row);
    // The last row's bookmark is where the next page starts. The loop ends only on an empty page,
    // so a short page is still followed by one more fetch.
    page = table.After(page.back().bookmark, kPage);
  }
}

// Renders a value for Check's mismatch message. Text is quoted, so the string 'null' can be told
// from a null, and bytes are given by their count alone.
std::string Shown(const engine::Value& value) {
  if (engine::IsNull(value)) return "null";
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&value)) return std::to_string(*real);
  if (const auto* text = std::get_if<std::string>(&value)) return "'" + *text + "'";
  return std::to_string(std::get<engine::Bytes>(value).size()) + " bytes";
}

// The plan for one table, made by Measure before the target is touched. The three vectors follow
// the source's column order, which is also the order of the values handed to the inserters.
struct TableCopy {
  std::string name;
  std::vector<std::pair<std::string, std::string>> serverColumns;
  std::vector<std::pair<std::string, std::string>> fileColumns;
  std::vector<std::string> names;
  std::size_t rows = 0;
};

// The columns of `table` as they will be declared, and its row count: one pass over it.
TableCopy Measure(engine::Recordset& table) {
  TableCopy copy;
  copy.name = table.TableName();
  const auto& columns = table.Columns();
  std::vector<std::size_t> longest(columns.size(), 0);
  EachRow(table, [&](const engine::Row& row) {
    ++copy.rows;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (const auto* text = std::get_if<std::string>(&row.values[i]))
        longest[i] = std::max(longest[i], Characters(*text));
    }
  });
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const engine::ColumnInfo& column = columns[i];
    // Only text columns with a positive declared size are widened. A size of 30 whose longest text
    // has 34 characters becomes 34; with a longest of 12 it stays 30. A size of zero or less
    // passes through unchanged.
    const int size = IsText(column.kind) && column.size > 0
                         ? std::max(column.size, static_cast<int>(longest[i]))
                         : column.size;
    copy.names.push_back(column.name);
    // The last argument selects the server's type names (true) or the file's (false). Both lists
    // are built here because Measure does not know the target.
    copy.serverColumns.emplace_back(column.name, engine::DeclaredTypeFor(column.kind, size, true));
    copy.fileColumns.emplace_back(column.name, engine::DeclaredTypeFor(column.kind, size, false));
  }
  return copy;
}

// Makes an SQL identifier: a quote inside the name is doubled so that it cannot end the identifier
// early, and a"b becomes "a""b".
std::string QuoteName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

// Compares every value of the copied table with the source, row by row in order.
void Check(engine::Recordset& source, engine::Recordset& copy, const std::string& target) {
  std::vector<engine::Row> theirs = copy.First(kPage);
  std::size_t at = 0;
  std::size_t number = 0;
  const auto& columns = source.Columns();
  EachRow(source, [&](const engine::Row& row) {
    ++number;
    // The next page is fetched only when a further source row needs it, for example at row 4097
    // after a full first page. The empty test guards back(), which needs at least one row.
    if (at == theirs.size() && !theirs.empty()) {
      theirs = copy.After(theirs.back().bookmark, kPage);
      at = 0;
    }
    if (at >= theirs.size())
      throw engine::Error("The copy of '" + source.TableName() + "' in " + target +
                          " ends at row " + std::to_string(number) + "; nothing was kept");
    const engine::Row& copied = theirs[at++];
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Variants holding different alternatives are unequal, so an integer 5 read back as a real
      // 5.0 counts as a difference, and so does a null against an empty string.
      if (copied.values.at(i) != row.values[i])
        throw engine::Error("Table '" + source.TableName() + "', row " + std::to_string(number) +
                            ", column '" + columns[i].name + "': the copy in " + target +
                            " holds " + Shown(copied.values.at(i)) + " where the source holds " +
                            Shown(row.values[i]) + "; nothing was kept");
    }
  });
  // The source has ended here. Surplus rows are either left in the current page or lie beyond it,
  // and asking for a single row after the last bookmark settles the second case.
  if (at < theirs.size() || (!theirs.empty() && !copy.After(theirs.back().bookmark, 1).empty()))
    throw engine::Error("The copy of '" + source.TableName() + "' in " + target +
                        " holds more rows than the source; nothing was kept");
}

// Reads every table back from `location` and compares it with its source.
void CheckAll(const std::string& location,
              const std::vector<std::unique_ptr<engine::Recordset>>& tables,
              const std::vector<TableCopy>& plans, const std::string& described) {
  // Opens its own connection, so the comparison reads what was committed rather than the writer's
  // view.
  auto to = engine::Connection::Open(engine::ConnectionStringForLocation(location));
  for (std::size_t t = 0; t < plans.size(); ++t) {
    auto copy = to->Execute("Select * from " + plans[t].name);
    Check(*tables[t], *copy, described);
  }
}

// Holds SIGINT, SIGTERM and SIGHUP back while it lives; one that came meanwhile is delivered
// when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  // Restores the saved mask instead of unblocking the three signals. When CopyDatabase runs inside
  // CreateDemoOnServer, the inner guard therefore ends with the signals still held by the outer
  // one.
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // Sees signals that were raised while blocked and not yet delivered, including those held since
  // an outer guard began.
  bool Pending() const {
    sigset_t pending;
    sigpending(&pending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      if (sigismember(&pending, signal) == 1) return true;
    }
    return false;
  }

 private:
  sigset_t previous_;
};

}  // namespace

// Measures both source tables, creates and fills their copies, commits, then compares them with
// the source. The source recordsets stay open throughout, since measuring, copying and checking
// each pass over them. A file is checked before it is published; server tables can be checked only
// after the commit, so a failure there has to drop them.
std::vector<CopiedTable> CopyDatabase(const std::string& source, const std::string& target,
                                      const CopyProgress& progress) {
  auto from = engine::Connection::Open(engine::ConnectionStringForLocation(source));
  std::vector<std::unique_ptr<engine::Recordset>> tables;
  std::vector<TableCopy> plans;
  for (const std::string& name : kTables) {
    tables.push_back(from->Execute("Select * from " + name));
    plans.push_back(Measure(*tables.back()));
  }
  const bool server = engine::IsServerLocation(target);
  std::unique_ptr<engine::NewServerTables> serverTables;
  std::string described = "'" + target + "'";
  if (server) {
    serverTables = std::make_unique<engine::NewServerTables>(target);
    described = "the " + serverTables->Name();
    for (const TableCopy& plan : plans) {
      // Both names are tested before either table is created.
      if (serverTables->Exists(plan.name))
        throw engine::Error("The table '" + plan.name + "' exists already in " + described +
                            "; salesdb copy never overwrites a table, so nothing was copied");
    }
  }
  // A file is written under a temporary name and published once checked; a table on the
  // server exists only once the transaction commits.
  std::optional<FileInProgress> written;
  // Declared after `written` so that it is destroyed first: FileInProgress needs the connections
  // to its path closed before it releases its lock.
  std::optional<engine::NewDatabase> file;
  if (!server) {
    written.emplace(target);
    file.emplace(written->Path(), engine::NewDatabase::Creation::kCallersEmpty);
  }
  // Errors met while writing a file mention its temporary name, which is replaced by the target's.
  // Server errors pass unchanged.
  const auto named = [&](const engine::Error& error) {
    return written ? engine::Error(written->Named(error.what())) : error;
  };
  std::vector<CopiedTable> copied;
  try {
    for (std::size_t t = 0; t < plans.size(); ++t) {
      const TableCopy& plan = plans[t];
      std::size_t done = 0;
      if (progress) progress(plan.name, 0, plan.rows);
      const auto tell = [&] {
        // For 10000 rows this reports at 4096, 8192 and 10000. An empty table gets only the call
        // with 0 above, and an empty `progress` is skipped.
        if (progress && (++done % kPage == 0 || done == plan.rows))
          progress(plan.name, done, plan.rows);
      };
      if (server) {
        serverTables->CreateTable(plan.name, plan.serverColumns);
        auto inserter = serverTables->PrepareInsert(plan.name, plan.names);
        EachRow(*tables[t], [&](const engine::Row& row) {
          inserter.Add(row.values);
          tell();
        });
        inserter.Flush();
        // The till finds products by their number: the first screen's lookups ask for all
        // of them in one statement through this index.
        if (plan.name == "product100") serverTables->CreateIndex(plan.name, "product_no");
      } else {
        std::string sql = "CREATE TABLE " + QuoteName(plan.name) + " (";
        for (std::size_t i = 0; i < plan.fileColumns.size(); ++i)
          sql += (i ? ", " : "") + QuoteName(plan.fileColumns[i].first) + " " +
                 plan.fileColumns[i].second;
        file->Execute(sql + ")");
        auto inserter = file->PrepareInsert(plan.name, plan.names);
        EachRow(*tables[t], [&](const engine::Row& row) {
          inserter.Add(row.values);
          tell();
        });
      }
      copied.push_back({plan.name, plan.rows});
    }
  } catch (const engine::Error& error) {
    throw named(error);
  }
  if (!server) {
    try {
      // The commit comes first because CheckAll reads the file through a second connection.
      file->Commit();
      CheckAll(written->Path(), tables, plans, described);
    } catch (const engine::Error& error) {
      throw named(error);
    }
    written->Publish();
    return copied;
  }
  // From the commit on, the tables exist: an interruption waits until they are checked, then
  // drops them, so that an interrupted copy leaves nothing on the server.
  const SignalsHeld held;
  serverTables->Commit();
  try {
    CheckAll(target, tables, plans, described);
  } catch (const engine::Error&) {
    // After the commit there is no transaction left to roll back, so the tables are dropped
    // explicitly before the error goes on.
    serverTables->Drop(kTables);
    throw;
  }
  // Tested while the signals are still blocked: the drop finishes first, and the signal is
  // delivered when `held` is destroyed on return.
  if (held.Pending()) serverTables->Drop(kTables);
  return copied;
}

// Builds the demo as a local file and sends it through CopyDatabase, so it gets the same refusal
// of existing tables and the same check as any copy.
SalesCounts CreateDemoOnServer(const std::string& location) {
  // The demo is small: an interruption waits for the end, which then leaves nothing, neither
  // tables (CopyDatabase drops them) nor the temporary folder.
  const SignalsHeld held;
  // mkdtemp overwrites the six X characters in place, so `folder` holds the real path afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "salesdb-XXXXXX").string();
  if (!mkdtemp(folder.data())) throw engine::Error("A temporary folder cannot be made");
  const std::string demo = folder + "/demo.db2.mdb";
  try {
    const SalesCounts counts = CreateDemoDatabase(demo);
    CopyDatabase(demo, location, {});
    std::filesystem::remove_all(folder);
    return counts;
  } catch (...) {
    // The non-throwing overload keeps a failed cleanup from replacing the error being rethrown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    throw;
  }
}

}  // namespace tools
