// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/TADOQuery.h"

#include <algorithm>
#include <string_view>

#include "EngineCall_p.h"
#include "engine/Connection.h"
#include "platform/ComRuntime.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace data {
namespace {

// The cursor and lock types a design may name; a query reads its rows the same way whichever.
constexpr platform::DesignName<int> kCursorTypes[] = {{"ctUnspecified", 0},
                                                      {"ctOpenForwardOnly", 1},
                                                      {"ctKeyset", 2},
                                                      {"ctDynamic", 3},
                                                      {"ctStatic", 4}};
constexpr platform::DesignName<int> kLockTypes[] = {{"ltUnspecified", 0},
                                                    {"ltReadOnly", 1},
                                                    {"ltPessimistic", 2},
                                                    {"ltOptimistic", 3},
                                                    {"ltBatchOptimistic", 4}};

// ADO's description of a command run on a connection that is not open.
constexpr const char* kConnectionClosed =
    "Connection cannot be used to perform this operation. It is either closed or invalid in "
    "this context";

}  // namespace

TADOQuery::TADOQuery(platform::TComponent* owner) : TDataSet(owner) {
  // Construction fails unless COM has already been joined, so that must happen before any query is
  // created.
  if (!platform::IsComJoined()) throw platform::EOleSysError(kCreateObjectError);
}

// Closing here, before the base destructor runs, releases the cursor while the connection is still
// attached. Detaching then takes this query out of the connection's list, which would otherwise
// keep a dangling pointer.
TADOQuery::~TADOQuery() {
  Close();
  SetConnection(nullptr);
}

// Keeps connection_ and the connection's dataSets_ list in step; neither side owns the other. The
// early return stops a query from being listed twice, and null simply detaches. The connection's
// destructor calls this while walking a copy of its list, because the erase below changes the
// original.
void TADOQuery::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  // The open cursor came from the old connection's engine, so it must go before the switch.
  if (Active()) Close();
  if (connection_) std::erase(connection_->dataSets_, this);
  connection_ = connection;
  if (connection_) connection_->dataSets_.push_back(this);
}

// Every line gets a line break, the last included: "SELECT *" and "FROM t" become "SELECT
// *\r\nFROM t\r\n". With no lines the text is empty.
std::string TADOQuery::CommandText() const {
  std::string text;
  for (const std::string& line : sql_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TADOQuery::SetSetting(std::string_view name, const platform::DesignValue& value) {
  if (name == "Connection") {
    // Only the name is kept; ResolveReferences turns it into a pointer.
    connectionName_ = value.AsIdentifier(name);
  } else if (name == "SQL") {
    sql_ = value.AsLines(name);
  } else if (name == "CursorType") {
    // The converted value is dropped, here and for LockType.
    value.AsEnum<int>(Name(), name, kCursorTypes);
  } else if (name == "LockType") {
    value.AsEnum<int>(Name(), name, kLockTypes);
  } else if (name == "Active") {
    // During loading this only notes the request, and Loaded opens the query later.
    SetActive(value.AsBool(name));
  } else {
    TDataSet::SetSetting(name, value);
  }
}

void TADOQuery::ResolveReferences(const platform::TComponent& root) {
  TDataSet::ResolveReferences(root);
  if (connectionName_.empty()) return;
  // The cast also gives null for a component of another type, which is then reported as not found.
  auto* connection = dynamic_cast<TADOConnection*>(root.FindComponent(connectionName_));
  if (!connection) {
    throw platform::EReadError(
        platform::Format("Error reading %s.Connection: Component '%s' not found", Name().c_str(),
                         connectionName_.c_str()));
  }
  SetConnection(connection);
}

std::unique_ptr<engine::Recordset> TADOQuery::OpenCursor() {
  if (!connection_) DatabaseError("Missing Connection or ConnectionString");
  if (!connection_->Connected()) connection_->Open();
  // A connection that is still loading only records the request to connect, so there may be no
  // engine even now.
  if (!connection_->Engine()) throw platform::EOleException(kConnectionClosed);
  return CallEngine([&] { return connection_->Engine()->Execute(CommandText()); });
}

std::optional<TDataSet::BackgroundSource> TADOQuery::BackgroundSourceOf() const {
  // Without a source StartBackground starts no worker, and lookups copy the table on the calling
  // thread.
  if (!connection_ || !connection_->Connected()) return std::nullopt;
  // The string actually opened, including any database the user chose, so that the worker reads
  // the same data as this query.
  return BackgroundSource{connection_->OpenedConnectionString(), CommandText()};
}

}  // namespace data
