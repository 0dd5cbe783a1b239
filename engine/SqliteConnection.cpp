// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Provider_p.h"

#include <sqlite3.h>

#include <filesystem>

#include "Command_p.h"
#include "SqliteRecordset_p.h"

namespace engine::detail {
namespace {

using sqlite::Purpose;

class SqliteConnection : public Connection {
 public:
  SqliteConnection(std::shared_ptr<sqlite::Database> database, ReadOnlyCause cause)
      : database_(std::move(database)), cause_(cause) {}

  const std::string& Path() const override { return database_->Path(); }
  bool IsReadOnly() const override { return database_->IsReadOnly(); }
  void SetBusyTimeout(int milliseconds) override { database_->SetBusyTimeout(milliseconds); }
  void SetBusyWaitHook(std::function<void()> hook) override {
    database_->SetBusyWaitHook(std::move(hook));
  }

  std::string Notice() const override {
    if (cause_ == ReadOnlyCause::None) return {};
    return "The database file '" + Path() + "' has been opened read-only because " +
           ReadOnlyBecause(cause_, Path()) + ". You can see its data, but no change can be saved.";
  }

  std::unique_ptr<Recordset> Execute(std::string_view commandText) override {
    const std::string table = TableOfSelectAll(commandText);
    return std::make_unique<SqliteRecordset>(database_, ReadTableShape(*database_, table));
  }

  // SQLite allows this one call from another thread while the connection is open.
  void Interrupt() override { sqlite3_interrupt(database_->Handle()); }

 private:
  // Shared with the result sets, which may outlive the connection object.
  std::shared_ptr<sqlite::Database> database_;
  ReadOnlyCause cause_;
};

std::unique_ptr<Connection> Open(const std::string& path, ReadOnlyCause cause, bool asItStands) {
  auto database = std::make_shared<sqlite::Database>(
      path, cause != ReadOnlyCause::None, asItStands,
      cause != ReadOnlyCause::None ? ReadOnlyBecause(cause, path) : std::string());
  // Reading the schema makes SQLite check the header and the first page now, so a damaged
  // file fails here with a message naming it rather than at the first read.
  {
    sqlite::StatementUse check(
        database->Prepare("SELECT count(*) FROM sqlite_master", Purpose::Open), Purpose::Open);
    check->Step();
  }
  return std::make_unique<SqliteConnection>(std::move(database), cause);
}

}  // namespace

std::unique_ptr<Connection> OpenSqliteFile(const std::string& path, const FileProbe& probe,
                                           ReadOnlyCause cause) {
  try {
    return Open(path, cause, false);
  } catch (const Error&) {
    // A file in write-ahead-log mode needs its -shm file beside it even to be read, and SQLite
    // cannot make one in a folder it may not write or on a file system mounted read-only.
    // With no log left beside the file, everything committed is in the file itself: it is
    // read as it stands.
    const bool noFolderWrites = cause == ReadOnlyCause::Folder || cause == ReadOnlyCause::Mount;
    if (!noFolderWrites || !probe.writeAheadLog || std::filesystem::exists(path + "-wal")) throw;
    return Open(path, cause, true);
  }
}

}  // namespace engine::detail
