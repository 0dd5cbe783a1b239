// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Micro benchmarks of the data layer on the large database: opening and walking the product
// dataset, opening the sales dataset, one lookup, a screen of sales rows, one post.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "platform/ComRuntime.h"
#include "platform/DesignValue.h"

namespace {

platform::DesignValue Text(std::string text) {
  platform::DesignValue v;
  v.kind = platform::DesignValue::Kind::Text;
  v.text = std::move(text);
  return v;
}

// The component's name is the dataset's name followed by the field's, as in ADOQuery1product_no,
// so the dataset must be named before its fields are added. A size of 0 leaves the field's own
// default. The field is made with `root` as its owner, and nothing here deletes it.
template <class T>
T* AddField(platform::TComponent& root, data::TDataSet* dataSet, const std::string& name,
            int size = 0) {
  auto* field = new T(&root);
  field->SetName(dataSet->Name() + name);
  field->SetFieldName(name);
  if (size) field->SetSize(size);
  field->SetDataSet(dataSet);
  return field;
}

// The main window's data components built in code over the large database.
struct SalesData {
  // With `openSales` false the sales dataset is fully set up but left closed, for benchmarks that
  // open it themselves or do not need it.
  explicit SalesData(bool openSales = true) {
    // The connection string below names the file relative to the working folder, so the whole
    // process moves there first. This call also generates the database when it is missing.
    std::filesystem::current_path(bench::LargeDatabaseFolder());
    connection = new data::TADOConnection(&root);
    connection->SetName("ADOConnection1");
    connection->SetSetting("ConnectionString", Text("Provider=Microsoft.Jet.OLEDB.4.0;Data "
                                                    "Source=.\\db2.mdb;Persist Security "
                                                    "Info=False"));
    products = new data::TADOQuery(&root);
    products->SetName("ADOQuery1");
    products->SetConnection(connection);
    products->SetSQL({"Select * from product100"});
    AddField<data::TWideStringField>(root, products, "product_no", 12);
    for (const char* name : {"product_kind", "product_item", "product_color", "product_size",
                             "product_picture", "product_unit"})
      AddField<data::TWideStringField>(root, products, name, 20);
    AddField<data::TIntegerField>(root, products, "suggest_price");
    AddField<data::TWideStringField>(root, products, "modify_date", 10);
    AddField<data::TWideStringField>(root, products, "etc", 100);
    sales = new data::TADOQuery(&root);
    sales->SetName("ADOQuery2");
    sales->SetConnection(connection);
    sales->SetSQL({"Select * from Sale110"});
    AddField<data::TWideStringField>(root, sales, "sale_no", 14);
    productNo = AddField<data::TWideStringField>(root, sales, "product_no", 15);
    productNum = AddField<data::TIntegerField>(root, sales, "product_num");
    AddField<data::TWideStringField>(root, sales, "house_no", 10);
    AddField<data::TWideStringField>(root, sales, "etc", 100);
    // Each pair is a lookup field and the product column it shows: `color` takes product_color
    // through the sale's product_no. The lookups point at `products`, which is why that dataset is
    // built first.
    for (auto [name, result] :
         {std::pair{"color", "product_color"}, std::pair{"suggest_price", "suggest_price"}}) {
      auto* lookup = AddField<data::TStringField>(root, sales, name, 30);
      lookup->SetFieldKind(data::TFieldKind::fkLookup);
      lookup->KeyFields = "product_no";
      lookup->LookupKeyFields = "product_no";
      lookup->LookupResultField = result;
      lookup->LookupDataSet = products;
    }
    // The components are made in code, so their loaded step is run by hand, after every field and
    // lookup is set and before anything is opened.
    for (platform::TComponent* c : root.Components()) c->Loaded();
    connection->Open();
    products->Open();
    if (openSales) sales->Open();
  }
  // The owner of the components; it is initialised before the constructor's body, which passes its
  // address to each of them.
  platform::TComponent root{nullptr};
  data::TADOConnection* connection;
  data::TADOQuery* products;
  data::TADOQuery* sales;
  data::TField* productNo;
  data::TField* productNum;
};

// A global object, so its constructor runs before main and thus before a benchmark makes its first
// connection.
struct Runtime {
  Runtime() { platform::CoInitialize(); }
} runtime;

// The data is built inside the timed loop, so each round includes making the components and
// opening the connection as well as the walk. The row count starts again each round, and the
// counter shows the last one.
void BM_ProductOpenAndWalk(benchmark::State& state) {
  for (auto _ : state) {
    SalesData data(false);
    std::size_t rows = 0;
    while (!data.products->Eof()) {
      std::string entry = data.products->FieldByName("Product_no")->AsString();
      entry += data.products->FieldByName("product_color")->AsString();
      entry += data.products->FieldByName("suggest_price")->AsString();
      benchmark::DoNotOptimize(entry);
      data.products->Next();
      ++rows;
    }
    state.counters["rows"] = static_cast<double>(rows);
  }
}
BENCHMARK(BM_ProductOpenAndWalk)->Unit(benchmark::kMillisecond);

void BM_SalesOpen(benchmark::State& state) {
  // The connection and the products are opened once, outside the timing; closing the sales at the
  // end of each round makes the next Open start from a closed dataset.
  SalesData data(false);
  for (auto _ : state) {
    data.sales->Open();
    benchmark::DoNotOptimize(data.productNo->AsString());
    data.sales->Close();
  }
}
BENCHMARK(BM_SalesOpen)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
  SalesData data;
  data.products->LookupValue("product_no", engine::Value{std::string("P-050000")},
                             "product_color");  // the search clone is made once
  std::size_t i = 0;
  for (auto _ : state) {
    char key[16];
    // Striding by 7919 spreads the keys over the table: P-000001, P-007920, P-015839 and so on.
    // The stride shares no factor with the 100,000 products, so every product is asked for once
    // before a key repeats.
    std::snprintf(key, sizeof key, "P-%06zu", 1 + (i++ * 7919) % bench::kProducts);
    benchmark::DoNotOptimize(
        data.products->LookupValue("product_no", engine::Value{std::string(key)}, "suggest_price"));
  }
}
BENCHMARK(BM_Lookup);

// A grid's screen: 30 held rows, each read with its two lookups, paged through the table.
void BM_ReadScreenOf30Rows(benchmark::State& state) {
  SalesData data;
  data::TDataSource source(nullptr);
  data.sales->First();
  struct Screen : data::TDataLink {
  } link;
  // The link is tied to the source and the source to the dataset before the buffer count asks for
  // 30 rows.
  link.SetDataSource(&source);
  source.SetDataSet(data.sales);
  link.SetBufferCount(30);
  for (auto _ : state) {
    // Fewer than 30 rows moved means the end was reached, so paging starts over from the first
    // row.
    if (data.sales->MoveBy(30) < 30) data.sales->First();
    std::string text;
    for (int row = 0; row < link.RecordCount(); ++row) {
      // Making a held row the active one lets the fields read their texts from it, without moving
      // the dataset.
      link.SetActiveRecord(row);
      for (data::TField* field : data.sales->Fields()) text += field->AsString();
    }
    benchmark::DoNotOptimize(text);
  }
  // Detached while the link and its source both still exist.
  link.SetDataSource(nullptr);
}
BENCHMARK(BM_ReadScreenOf30Rows)->Unit(benchmark::kMicrosecond);

// One edited row posted: one durable SQLite transaction.
void BM_Post(benchmark::State& state) {
  SalesData data;
  // The same last row is edited each round, so the table keeps its size, but the kept benchmark
  // database is really changed.
  data.sales->Last();
  std::int64_t n = 0;
  for (auto _ : state) {
    data.sales->Edit();
    // The value runs 1, 2, ... 99, 0, so each round after the first posts a number different from
    // the one before it.
    data.productNum->SetAsString(std::to_string(++n % 100));
    data.sales->Post();
  }
}
BENCHMARK(BM_Post)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
