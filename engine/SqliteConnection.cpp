#include <sqlite3.h>

#include "engine/Command_p.h"
#include "engine/Provider_p.h"
#include "engine/SqliteRecordset_p.h"

namespace engine::detail {
namespace {

using sqlite::Purpose;

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(std::shared_ptr<sqlite::Database> database)
      : database_(std::move(database)) {}

  const std::string& Path() const override { return database_->Path(); }
  bool IsReadOnly() const override { return database_->IsReadOnly(); }
  void SetBusyTimeout(int milliseconds) override { database_->SetBusyTimeout(milliseconds); }
  void SetBusyWaitHook(std::function<void()> hook) override {
    database_->SetBusyWaitHook(std::move(hook));
  }

  std::unique_ptr<Recordset> Execute(std::string_view commandText) override {
    const std::string table = TableOfSelectAll(commandText);
    return std::make_unique<SqliteRecordset>(database_, ReadTableShape(*database_, table));
  }

 private:
  // Shared with the result sets, which may outlive the connection object.
  std::shared_ptr<sqlite::Database> database_;
};

}  // namespace

std::unique_ptr<Connection> OpenSqliteFile(const std::string& path, bool readOnly) {
  auto database = std::make_shared<sqlite::Database>(path, readOnly);
  // Reading the schema makes SQLite check the header and the first page now, so a damaged
  // file fails here with a message naming it rather than at the first read.
  {
    sqlite::StatementUse check(
        database->Prepare("SELECT count(*) FROM sqlite_master", Purpose::Open), Purpose::Open);
    check->Step();
  }
  return std::make_unique<SqliteConnection>(std::move(database));
}

}  // namespace engine::detail
