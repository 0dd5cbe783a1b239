#include <sqlite3.h>

#include "engine/Command_p.h"
#include "engine/Provider_p.h"
#include "engine/SqliteRecordset_p.h"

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

  std::string Notice() const override {
    if (cause_ == ReadOnlyCause::None) return {};
    return "The database file '" + Path() + "' has been opened read-only because " +
           ReadOnlyBecause(cause_, Path()) + ". You can see its data, but no change can be saved.";
  }

  std::unique_ptr<Recordset> Execute(std::string_view commandText) override {
    const std::string table = TableOfSelectAll(commandText);
    return std::make_unique<SqliteRecordset>(database_, ReadTableShape(*database_, table));
  }

 private:
  // Shared with the result sets, which may outlive the connection object.
  std::shared_ptr<sqlite::Database> database_;
  ReadOnlyCause cause_;
};

}  // namespace

std::unique_ptr<Connection> OpenSqliteFile(const std::string& path, ReadOnlyCause cause) {
  auto database = std::make_shared<sqlite::Database>(path, cause != ReadOnlyCause::None);
  if (cause != ReadOnlyCause::None)
    database->SetReadOnlyReason("The database file '" + path + "' is open read-only because " +
                                ReadOnlyBecause(cause, path));
  // Reading the schema makes SQLite check the header and the first page now, so a damaged
  // file fails here with a message naming it rather than at the first read.
  {
    sqlite::StatementUse check(
        database->Prepare("SELECT count(*) FROM sqlite_master", Purpose::Open), Purpose::Open);
    check->Step();
  }
  return std::make_unique<SqliteConnection>(std::move(database), cause);
}

}  // namespace engine::detail
