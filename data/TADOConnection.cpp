// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/TADOConnection.h"

#include <stdexcept>

#include "EngineCall_p.h"
#include "data/DatabaseLocation.h"
#include "data/TADOQuery.h"
#include "engine/Connection.h"
#include "engine/ConnectionString.h"
#include "platform/ComRuntime.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Waiting.h"

namespace data {
namespace {

// The numbers combine as bits: cmReadWrite 3 is 1 + 2, and cmShareExclusive 12 is 4 + 8.
constexpr platform::DesignName<int> kShareModes[] = {
    {"cmUnknown", 0},         {"cmRead", 1},           {"cmWrite", 2},
    {"cmReadWrite", 3},       {"cmShareDenyRead", 4},  {"cmShareDenyWrite", 8},
    {"cmShareExclusive", 12}, {"cmShareDenyNone", 16},
};

// The connection string a connection opens: its own, unless the user named a database
// (sales --database, SALES_DATABASE). A server takes the place of the whole connection string;
// a file only of its Data Source, so the string's other settings stay as they are.
std::string WithChosenDatabase(const std::string& connectionString) {
  const auto& chosen = ChosenDatabaseLocation();
  if (!chosen) return connectionString;
  if (engine::IsServerLocation(*chosen)) return engine::ConnectionStringForLocation(*chosen);
  engine::ConnectionString settings = engine::ConnectionString::Parse(connectionString);
  settings.Set("Data Source", *chosen);
  return settings.Text();
}

}  // namespace

TADOConnection::TADOConnection(platform::TComponent* owner) : platform::TComponent(owner) {
  if (!platform::IsComJoined()) throw platform::EOleSysError(kCreateObjectError);
}

TADOConnection::~TADOConnection() {
  // Walks a copy of the list, because SetConnection(nullptr) makes each query erase itself from
  // dataSets_.
  for (TADOQuery* dataSet : std::vector<TADOQuery*>(dataSets_)) {
    dataSet->Close();
    dataSet->SetConnection(nullptr);
  }
  if (connection_) {
    connection_.reset();
    platform::Trace(Name(), "close");
  }
}

void TADOConnection::SetConnected(bool connected) {
  if (IsLoading()) {
    connectRequested_ = connected;
    return;
  }
  if (connected == Connected()) return;
  if (connected) {
    std::string opened = WithChosenDatabase(connectionString_);
    connection_ =
        CallEngine([&] { return engine::Connection::Open(opened, {}, MainThreadServerWait()); });
    openedConnectionString_ = std::move(opened);
    // While another program's lock is waited for, the program keeps its windows painted.
    connection_->SetBusyWaitHook(platform::WhileWaiting);
    platform::Trace(Name(), "open");
    ShowNotice();
    return;
  }
  for (TADOQuery* dataSet : std::vector<TADOQuery*>(dataSets_)) dataSet->Close();
  connection_.reset();
  platform::Trace(Name(), "close");
}

void TADOConnection::ShowNotice() const {
  const std::string notice = connection_->Notice();
  if (notice.empty()) return;
  platform::MessageBoxRequest box;
  box.caption = platform::ErrorReportCaption();
  box.text = notice;
  box.icon = platform::MessageIcon::Information;
  box.buttons = platform::MessageButtons::Ok;
  platform::ShowMessageBox(box);
}

void TADOConnection::SetSetting(std::string_view name, const platform::DesignValue& value) {
  if (name == "Connected") {
    SetConnected(value.AsBool(name));
  } else if (name == "ConnectionString") {
    connectionString_ = value.AsText(name);
  } else if (name == "LoginPrompt") {
    loginPrompt_ = value.AsBool(name);
  } else if (name == "Mode") {
    mode_ = value.AsEnum<int>(Name(), name, kShareModes);
  } else if (name == "Provider") {
    provider_ = value.AsText(name);
  } else {
    platform::TComponent::SetSetting(name, value);
  }
}

void TADOConnection::Loaded() {
  platform::TComponent::Loaded();
  if (!connectRequested_) return;
  try {
    SetConnected(true);
  } catch (const std::exception& error) {
    const std::string& advice = OpenFailureAdvice();
    if (advice.empty() || dynamic_cast<const platform::EAbort*>(&error)) {
      platform::ShowException(error);
      return;
    }
    // The engine's message as the report would show it alone, then the advice.
    platform::ShowException(
        std::runtime_error(platform::ReportText(error.what()) + "\n\n" + advice));
  }
}

}  // namespace data
