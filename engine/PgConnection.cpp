// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Command_p.h"
#include "PgRecordset_p.h"
#include "Provider_p.h"

namespace engine::detail {
namespace {

class PgConnection : public Connection {
 public:
  PgConnection(std::shared_ptr<pg::Session> session, std::string because,
               std::vector<std::string> keyless)
      : session_(std::move(session)), because_(std::move(because)), keyless_(std::move(keyless)) {}

  const std::string& Path() const override { return session_->Name(); }
  bool IsReadOnly() const override { return !because_.empty(); }
  void SetBusyTimeout(int milliseconds) override { session_->SetLockTimeout(milliseconds); }
  // The server waits for another till's row lock itself, without calling back.
  void SetBusyWaitHook(std::function<void()>) override {}
  void SetServerWait(std::shared_ptr<ServerWait> wait) override {
    session_->SetWait(std::move(wait));
  }
  void Interrupt() override { session_->Interrupt(); }
  std::string Notice() const override {
    if (!because_.empty())
      return "The " + session_->Name() + " has been opened read-only because " + because_ +
             ". You can see its data, but no change can be saved.";
    if (keyless_.empty()) return {};
    std::string tables;
    for (std::size_t i = 0; i < keyless_.size(); ++i) {
      if (i > 0) tables += i + 1 == keyless_.size() ? " and " : ", ";
      tables += "'" + keyless_[i] + "'";
    }
    return std::string(keyless_.size() == 1 ? "The table " : "The tables ") + tables + " of the " +
           session_->Name() + " give new rows no key (the column " + kPgRowKey +
           "), so a new row whose save was cut off by a lost connection may be saved twice when "
           "it is saved again. Everything else works as before. To add the key, the database's "
           "owner runs: salesdb upgrade LOCATION";
  }

  std::unique_ptr<Recordset> Execute(std::string_view commandText) override {
    const std::string table = TableOfSelectAll(commandText);
    return std::make_unique<PgRecordset>(session_, ReadPgTableShape(*session_, table, because_));
  }

 private:
  // Shared with the result sets, which may outlive the connection object.
  std::shared_ptr<pg::Session> session_;
  std::string because_;  // why only reads are possible; empty when saves are
  // The tables a retried insert may double (invariant 6 of PgRecordset_p.h).
  std::vector<std::string> keyless_;
};

}  // namespace

std::unique_ptr<Connection> OpenServer(const std::string& location, const OpenOptions& options) {
  auto session = std::make_shared<pg::Session>(location, options.wait);
  // A role that may change no table of the shop, or a server that accepts only reads, makes a
  // till that can only look: the user is told so once, as for a file that may only be read.
  // The role's rights and the tables' row keys come in one statement: one round trip.
  const pg::Result check = session->Exec(
      "SELECT current_user, current_setting('transaction_read_only') = 'on', "
      "coalesce((SELECT bool_or(has_table_privilege(c.oid, 'INSERT') AND "
      "has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, 'DELETE')) "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relkind IN ('r', 'p') AND n.nspname = $1), false), "
      "k.relname, k.is_unique "
      "FROM (SELECT 1) one LEFT JOIN (" +
          PgRowKeysQuery("$1", "$2", "$3") + ") k ON true ORDER BY k.relname",
      {Value(session->Schema()), Value(std::string(kPgRowIdentity)), Value(std::string(kPgRowKey))},
      pg::Purpose::Read);
  const std::string role(check.Text(0, 0));
  std::string because;
  if (check.Text(0, 1) == "t")
    because = "the server accepts only reads";
  else if (options.readOnly)
    because = "the connection string asks for it (Mode=Read)";
  else if (check.Text(0, 2) != "t")
    because = "the role '" + role + "' may only read its tables";
  // Only a till that may save can save a row twice.
  std::vector<std::string> keyless;
  if (because.empty()) {
    for (int row = 0; row < check.Rows(); ++row) {
      if (!check.IsNull(row, 3) && check.Text(row, 4) != "t")
        keyless.emplace_back(check.Text(row, 3));
    }
  }
  return std::make_unique<PgConnection>(std::move(session), std::move(because), std::move(keyless));
}

void ConnectAheadToServer(const std::string& location) {
  pg::Session::ConnectAhead(location);
}

}  // namespace engine::detail
