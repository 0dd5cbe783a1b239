// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/SalesComponents.h"

#include <utility>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

// Creates one field and gives it its settings as the design would, then hands it to the dataset
// through ReadChild. A size of 0 means that no Size setting is given at all, as for the integer
// fields and product_color.
template <class Field>
Field* AddField(platform::TComponent& root, data::TDataSet& dataSet, const std::string& name,
                int size) {
  auto* field = new Field(&root);
  // The dataset's name goes in front because both datasets have columns such as product_no and
  // etc: the two become ADOQuery1product_no and ADOQuery2product_no.
  field->SetName(dataSet.Name() + name);
  field->SetSetting("FieldName", Text(name));
  if (size > 0) field->SetSetting("Size", Number(size));
  dataSet.ReadChild(*field);
  return field;
}

// Creates a field whose value comes from the product dataset: the sales row's product_no is looked
// up among the products, and `resultField` of the match is shown. A sale of P-01 shows "red" when
// that product's product_color is red. It is a string field even for suggest_price.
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
                          const std::string& statement, bool active) {
  auto* query = new data::TADOQuery(&root);
  query->SetName(name);
  // Active is left out, not set to False, when the query is to stay closed through its loaded
  // step.
  if (active) query->SetSetting("Active", Identifier("True"));
  query->SetSetting("Connection", Identifier("ADOConnection1"));
  query->SetSetting("CursorType", Identifier("ctStatic"));
  query->SetSetting("SQL", Lines({statement}));
  return query;
}

}  // namespace

// Builds the components in design order, resolves their references, then goes as far as `opening`
// asks. The pointers kept in the members are the ones the tests and Load work with.
SalesComponents::SalesComponents(const std::string& connectionString, Opening opening) {
  // Raised leaves out Connected and Active, so the loaded steps find nothing to open and the Open
  // calls at the end raise their failures to the caller.
  const bool openOnLoad = opening != Opening::Raised;
  root.SetName("Form1");
  connection = new data::TADOConnection(&root);
  connection->SetName("ADOConnection1");
  if (openOnLoad) connection->SetSetting("Connected", Identifier("True"));
  connection->SetSetting("ConnectionString", Text(connectionString));
  connection->SetSetting("LoginPrompt", Identifier("False"));
  connection->SetSetting("Mode", Identifier("cmShareDenyNone"));
  connection->SetSetting("Provider", Text("Microsoft.Jet.OLEDB.4.0"));

  products = AddQuery(root, "ADOQuery1", "Select * from product100", openOnLoad);
  // Column name and Size; the order of this table and of the three fields added after it is the
  // order of productFields.
  const std::pair<const char*, int> productColumns[] = {
      {"product_no", 12},   {"product_kind", 1},      {"product_item", 1}, {"product_color", 0},
      {"product_size", 10}, {"product_picture", 100}, {"product_unit", 10}};
  for (const auto& [name, size] : productColumns)
    productFields.push_back(AddField<data::TWideStringField>(root, *products, name, size));
  productFields.push_back(AddField<data::TIntegerField>(root, *products, "suggest_price", 0));
  productFields.push_back(AddField<data::TWideStringField>(root, *products, "modify_date", 10));
  productFields.push_back(AddField<data::TWideStringField>(root, *products, "etc", 100));

  sales = AddQuery(root, "ADOQuery2", "Select * from Sale110", openOnLoad);
  saleNo = AddField<data::TWideStringField>(root, *sales, "sale_no", 14);
  productNo = AddField<data::TWideStringField>(root, *sales, "product_no", 15);
  productNum = AddField<data::TIntegerField>(root, *sales, "product_num", 0);
  houseNo = AddField<data::TWideStringField>(root, *sales, "house_no", 10);
  etc = AddField<data::TWideStringField>(root, *sales, "etc", 100);
  // The two lookup fields are kept out of this list, since they are not columns of Sale110.
  dataFields = {saleNo, productNo, productNum, houseNo, etc};
  color = AddLookup(root, *sales, "color", "product_color");
  price = AddLookup(root, *sales, "suggest_price", "suggest_price");

  source = new data::TDataSource(&root);
  source->SetName("DataSource1");
  source->SetSetting("DataSet", Identifier("ADOQuery2"));

  // Settings name other components by text, such as ADOConnection1 or ADOQuery1, so references are
  // resolved only when every component exists, and before any loaded step uses them.
  for (platform::TComponent* component : root.Components()) component->ResolveReferences(root);
  if (opening == Opening::OnLoad) return;
  Load();
  if (opening != Opening::Raised) return;
  // The connection comes first because both queries run on it, and the products come before the
  // sales, whose lookup fields read them.
  connection->Open();
  products->Open();
  sales->Open();
}

// Each dataset's fields are loaded before the dataset itself, which may open in its own loaded
// step. The products go before the sales because the sales lookups need them. The data source
// comes last.
void SalesComponents::Load() {
  connection->Loaded();
  for (data::TField* field : productFields) field->Loaded();
  products->Loaded();
  for (data::TField* field : dataFields) field->Loaded();
  color->Loaded();
  price->Loaded();
  sales->Loaded();
  source->Loaded();
}

// The marker keeps a null apart from an empty text.
std::string ValueText(const data::TField& field) {
  return field.IsNull() ? "<null>" : field.AsString();
}

}  // namespace testsupport
