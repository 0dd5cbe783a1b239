// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The database connection component over the engine's Connection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/TComponent.h"

namespace engine {
class Connection;
}  // namespace engine

namespace data {

class TADOQuery;

// Creating one fails with EOleSysError "Error creating object.  Please verify that the
// Microsoft Data Access Components 2.1 (or later) have been properly installed" unless the
// component-object runtime is joined (platform::IsComJoined).
class TADOConnection : public platform::TComponent {
 public:
  explicit TADOConnection(platform::TComponent* owner);
  ~TADOConnection() override;  // closes its datasets and the connection
  const char* ClassName() const override { return "TADOConnection"; }

  bool Connected() const { return connection_ != nullptr; }
  // While loading, only records the request. A database location the user chose
  // (UseDatabaseLocation) is opened in place of the connection string's: a server in place of
  // the whole string, a file in place of its Data Source. Opening failures raise
  // EOleException with the engine's description. Once open, the engine's notice about the file
  // (a legacy Access file opened read-only) is shown in an information box captioned with the
  // application title.
  // Closing closes the datasets that use this connection first (nothing is posted).
  void SetConnected(bool connected);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  const std::string& ConnectionString() const { return connectionString_; }
  void SetConnectionString(std::string text) { connectionString_ = std::move(text); }
  // What the open connection was opened with: the connection string, or the database the user
  // chose in its place. A second connection to the same database (a reader on another thread)
  // opens this.
  const std::string& OpenedConnectionString() const { return openedConnectionString_; }
  const std::string& Provider() const { return provider_; }
  // The open engine connection; nullptr when closed.
  engine::Connection* Engine() const { return connection_.get(); }

  // Design settings: Connected, ConnectionString, LoginPrompt, Mode, Provider.
  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  // Opens when Connected was set; a failure goes to the error report, with the program's
  // OpenFailureAdvice (DatabaseLocation.h) after the engine's message.
  void Loaded() override;

 private:
  void ShowNotice() const;

  friend class TADOQuery;  // datasets register so that closing can close them first
  std::vector<TADOQuery*> dataSets_;
  std::unique_ptr<engine::Connection> connection_;
  std::string connectionString_;
  std::string openedConnectionString_;
  std::string provider_;
  int mode_ = 0;
  bool loginPrompt_ = true;
  bool connectRequested_ = false;
};

}  // namespace data
