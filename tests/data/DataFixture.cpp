#include "DataFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include "platform/Exceptions.h"

namespace datatest {
namespace {

using testsupport::PgClient;
using testsupport::TestServer;

// Both stores read these as they stand (a quoted name keeps its letter case on the server).
constexpr const char* kStandardProducts =
    "INSERT INTO product100 (product_no, product_color, suggest_price) VALUES"
    " ('P-01', 'red', 1500), ('P-02', 'blue', -5), ('P-03', NULL, NULL),"
    " ('P-04', 'a colour of forty bytes, well past 30', 1),"
    " ('O''Brien', 'green', 7);";
constexpr const char* kStandardSales =
    "INSERT INTO \"Sale110\" (sale_no, product_no, product_num, house_no, etc) VALUES"
    " ('S-1', 'P-01', 2, 'H-1', 'first'), ('S-2', 'P-02', 1, 'H-2', NULL),"
    " ('S-3', 'X-99', 3, NULL, NULL), ('S-4', NULL, NULL, NULL, NULL);";

}  // namespace

void CreateTables(Sqlite& db) {
  db.Exec(
      "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
      " product_item VARCHAR(1), product_color VARCHAR(20), product_size VARCHAR(10),"
      " product_picture VARCHAR(100), product_unit VARCHAR(10), suggest_price INTEGER,"
      " modify_date VARCHAR(10), etc VARCHAR(100));"
      "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15),"
      " product_num INTEGER CHECK (product_num IS NULL OR product_num >= 0),"
      " house_no VARCHAR(10) DEFAULT 'H-0', etc VARCHAR(100));");
}

void AddStandardProducts(Sqlite& db) {
  db.Exec(kStandardProducts);
}

void AddStandardSales(Sqlite& db) {
  db.Exec(kStandardSales);
}

std::string StandardDatabase(const TempDir& dir) {
  const std::string path = dir.File("db2.mdb");
  Sqlite db(path);
  CreateTables(db);
  AddStandardProducts(db);
  AddStandardSales(db);
  return path;
}

Store::Store(StoreKind kind) : kind_(kind) {
  if (kind == StoreKind::File) {
    path_ = StandardDatabase(dir_);
    return;
  }
  static int next = 0;
  database_ = "data_" + std::to_string(getpid()) + "_" + std::to_string(next++);
  TestServer& server = TestServer::Shared();
  PgClient(server.Location("postgres")).Exec("CREATE DATABASE " + database_);
  server_ = std::make_unique<PgClient>(server.Location(database_));
  // The server enforces declared lengths, which SQLite only records: P-04's colour needs 40.
  server_->Exec(
      "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
      " product_item VARCHAR(1), product_color VARCHAR(40), product_size VARCHAR(10),"
      " product_picture VARCHAR(100), product_unit VARCHAR(10), suggest_price INTEGER,"
      " modify_date VARCHAR(10), etc VARCHAR(100),"
      " sales_row_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY);"
      "CREATE TABLE \"Sale110\" (sale_no VARCHAR(14), product_no VARCHAR(15),"
      " product_num INTEGER CHECK (product_num IS NULL OR product_num >= 0),"
      " house_no VARCHAR(10) DEFAULT 'H-0', etc VARCHAR(100),"
      " sales_row_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY);");
  Exec(kStandardProducts);
  Exec(kStandardSales);
}

Store::~Store() {
  if (!server_) return;
  server_.reset();
  PgClient(TestServer::Shared().Location("postgres"))
      .Exec("DROP DATABASE " + database_ + " WITH (FORCE)");
}

std::string Store::ConnectionString() const {
  if (kind_ == StoreKind::File) return ConnectionStringFor(path_);
  return "Provider=PostgreSQL;Data Source=\"" + TestServer::Shared().Location(database_) + "\"";
}

void Store::Exec(const std::string& sql) {
  if (server_)
    server_->Exec(sql);
  else
    Sqlite(path_).Exec(sql);
}

std::vector<std::vector<std::string>> Store::Rows(const std::string& sql) {
  return server_ ? server_->Rows(sql) : Sqlite(path_).Rows(sql);
}

std::string StoreName(const testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::File ? "File" : "Server";
}

std::string ConnectionStringFor(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

platform::DesignValue Text(std::string text) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Text;
  value.text = std::move(text);
  return value;
}

platform::DesignValue Number(std::int64_t number) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Number;
  value.number = number;
  return value;
}

platform::DesignValue Identifier(std::string identifier) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Identifier;
  value.text = std::move(identifier);
  return value;
}

platform::DesignValue Lines(std::vector<std::string> lines) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Lines;
  value.lines = std::move(lines);
  return value;
}

namespace {

template <class Field>
Field* AddField(platform::TComponent& root, data::TDataSet& dataSet, const std::string& name,
                int size) {
  auto* field = new Field(&root);
  field->SetName(dataSet.Name() + name);
  field->SetSetting("FieldName", Text(name));
  if (size > 0) field->SetSetting("Size", Number(size));
  dataSet.ReadChild(*field);
  return field;
}

data::TField* AddLookup(platform::TComponent& root, data::TDataSet& dataSet,
                        const std::string& name, const std::string& resultField) {
  auto* field = new data::TStringField(&root);
  field->SetName(dataSet.Name() + name);
  field->SetSetting("FieldKind", Identifier("fkLookup"));
  field->SetSetting("FieldName", Text(name));
  field->SetSetting("LookupDataSet", Identifier("ADOQuery1"));
  field->SetSetting("LookupKeyFields", Text("product_no"));
  field->SetSetting("LookupResultField", Text(resultField));
  field->SetSetting("KeyFields", Text("product_no"));
  field->SetSetting("Size", Number(30));
  dataSet.ReadChild(*field);
  return field;
}

data::TADOQuery* AddQuery(platform::TComponent& root, const std::string& name,
                          const std::string& statement) {
  auto* query = new data::TADOQuery(&root);
  query->SetName(name);
  query->SetSetting("Active", Identifier("True"));
  query->SetSetting("Connection", Identifier("ADOConnection1"));
  query->SetSetting("CursorType", Identifier("ctStatic"));
  query->SetSetting("SQL", Lines({statement}));
  return query;
}

}  // namespace

SalesForm::SalesForm(const std::string& databasePath, bool load) {
  Build(ConnectionStringFor(databasePath), load);
}

SalesForm::SalesForm(const Store& store, bool load) {
  Build(store.ConnectionString(), load);
}

void SalesForm::Build(const std::string& connectionString, bool load) {
  root.SetName("Form1");
  connection = new data::TADOConnection(&root);
  connection->SetName("ADOConnection1");
  connection->SetSetting("Connected", Identifier("True"));
  connection->SetSetting("ConnectionString", Text(connectionString));
  connection->SetSetting("LoginPrompt", Identifier("False"));
  connection->SetSetting("Mode", Identifier("cmShareDenyNone"));
  connection->SetSetting("Provider", Text("Microsoft.Jet.OLEDB.4.0"));

  products = AddQuery(root, "ADOQuery1", "Select * from product100");
  const std::pair<const char*, int> productColumns[] = {
      {"product_no", 12},   {"product_kind", 1},      {"product_item", 1}, {"product_color", 0},
      {"product_size", 10}, {"product_picture", 100}, {"product_unit", 10}};
  for (const auto& [name, size] : productColumns)
    productFields.push_back(AddField<data::TWideStringField>(root, *products, name, size));
  productFields.push_back(AddField<data::TIntegerField>(root, *products, "suggest_price", 0));
  productFields.push_back(AddField<data::TWideStringField>(root, *products, "modify_date", 10));
  productFields.push_back(AddField<data::TWideStringField>(root, *products, "etc", 100));

  sales = AddQuery(root, "ADOQuery2", "Select * from Sale110");
  saleNo = AddField<data::TWideStringField>(root, *sales, "sale_no", 14);
  saleProductNo = AddField<data::TWideStringField>(root, *sales, "product_no", 15);
  productNum = AddField<data::TIntegerField>(root, *sales, "product_num", 0);
  houseNo = AddField<data::TWideStringField>(root, *sales, "house_no", 10);
  saleEtc = AddField<data::TWideStringField>(root, *sales, "etc", 100);
  color = AddLookup(root, *sales, "color", "product_color");
  price = AddLookup(root, *sales, "suggest_price", "suggest_price");

  source = new data::TDataSource(&root);
  source->SetName("DataSource1");
  source->SetSetting("DataSet", Identifier("ADOQuery2"));

  for (platform::TComponent* component : root.Components()) component->ResolveReferences(root);
  if (load) Load();
}

void SalesForm::Load() {
  connection->Loaded();
  for (data::TField* field : productFields) field->Loaded();
  products->Loaded();
  for (data::TField* field : {saleNo, saleProductNo, productNum, houseNo, saleEtc, color, price})
    field->Loaded();
  sales->Loaded();
  source->Loaded();
}

CountingForm::CountingForm(const std::string& path, const std::string& table,
                           const std::string& keyField) {
  connection = new data::TADOConnection(&root);
  connection->SetConnectionString(ConnectionStringFor(path));
  query = new CountingQuery(&root);
  query->SetName("ADOQuery2");
  query->SetConnection(connection);
  query->SetSQL({"Select * from " + table});
  key = new data::TWideStringField(&root);
  key->SetFieldName(keyField);
  key->SetDataSet(query);
  source = new data::TDataSource(&root);
  source->SetDataSet(query);
  for (platform::TComponent* component : root.Components()) component->Loaded();
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::vector<std::string> Column(data::TDataSet& dataSet, const std::string& fieldName) {
  std::vector<std::string> values;
  dataSet.First();
  while (!dataSet.Eof()) {
    values.push_back(dataSet.FieldByName(fieldName)->AsString());
    dataSet.Next();
  }
  return values;
}

}  // namespace datatest
