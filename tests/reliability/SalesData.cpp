/*
 * Builds the product and sales queries with their fields, two lookup fields and a data source over
 * one connection, then opens them. Each component is created under `root`, and the helpers below
 * wire it to its query or connection. The sales lookups read from the product query, so that query
 * is built and opened first.
 */
#include "tests/reliability/SalesData.h"

namespace reliability {
namespace {

// The data set must already have its name, which prefixes the field's: "ADOQuery2" and "sale_no"
// give "ADOQuery2sale_no". A `size` of 0 leaves the size unset, as for the integer fields.
template <class Field>
Field* AddField(platform::TComponent& root, data::TDataSet& dataSet, const std::string& name,
                int size) {
  auto* field = new Field(&root);
  field->SetName(dataSet.Name() + name);
  field->SetFieldName(name);
  if (size > 0) field->SetSize(size);
  field->SetDataSet(&dataSet);
  return field;
}

data::TADOQuery* AddQuery(platform::TComponent& root, data::TADOConnection& connection,
                          const std::string& name, const std::string& statement) {
  auto* query = new data::TADOQuery(&root);
  query->SetName(name);
  query->SetConnection(&connection);
  query->SetSQL({statement});
  return query;
}

}  // namespace

SalesData::SalesData(const std::string& databasePath, const std::string& moreSettings) {
  root.SetName("Form1");
  connection = new data::TADOConnection(&root);
  connection->SetName("ADOConnection1");
  // `moreSettings` is appended as it stands, so it must begin with its own semicolon.
  connection->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + databasePath +
                                  ";Persist Security Info=False" + moreSettings);

  products = AddQuery(root, *connection, "ADOQuery1", "Select * from product100");
  const std::pair<const char*, int> productColumns[] = {
      {"product_no", 12},   {"product_kind", 1},      {"product_item", 1}, {"product_color", 20},
      {"product_size", 10}, {"product_picture", 100}, {"product_unit", 10}};
  for (const auto& [name, size] : productColumns)
    AddField<data::TWideStringField>(root, *products, name, size);
  AddField<data::TIntegerField>(root, *products, "suggest_price", 0);
  AddField<data::TWideStringField>(root, *products, "modify_date", 10);
  AddField<data::TWideStringField>(root, *products, "etc", 100);

  sales = AddQuery(root, *connection, "ADOQuery2", "Select * from Sale110");
  saleNo = AddField<data::TWideStringField>(root, *sales, "sale_no", 14);
  productNo = AddField<data::TWideStringField>(root, *sales, "product_no", 15);
  productNum = AddField<data::TIntegerField>(root, *sales, "product_num", 0);
  houseNo = AddField<data::TWideStringField>(root, *sales, "house_no", 10);
  etc = AddField<data::TWideStringField>(root, *sales, "etc", 100);
  // The order matters: the writer program logs values in this order, and SaveOf takes the first as
  // the sale number.
  dataFields = {saleNo, productNo, productNum, houseNo, etc};
  // Both lookups match the sale's product_no to a product's; "color" then shows that product's
  // product_color.
  for (auto [name, result] :
       {std::pair{"color", "product_color"}, std::pair{"suggest_price", "suggest_price"}}) {
    auto* lookup = AddField<data::TStringField>(root, *sales, name, 30);
    lookup->SetFieldKind(data::TFieldKind::fkLookup);
    lookup->KeyFields = "product_no";
    lookup->LookupKeyFields = "product_no";
    lookup->LookupResultField = result;
    lookup->LookupDataSet = products;
    (std::string(name) == "color" ? color : price) = lookup;
  }

  source = new data::TDataSource(&root);
  source->SetName("DataSource1");
  source->SetDataSet(sales);

  // Runs once all properties and links are set, and before anything opens.
  for (platform::TComponent* component : root.Components()) component->Loaded();
  connection->Open();
  products->Open();
  sales->Open();
}

// The marker keeps a null distinct from an empty string.
std::string ValueText(const data::TField& field) {
  return field.IsNull() ? "<null>" : field.AsString();
}

}  // namespace reliability
