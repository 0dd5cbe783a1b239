// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Components destroyed after a lookup field's LookupDataSet was cleared or pointed elsewhere
// while its dataset was open (the setting is public and a view may change it). Found by the
// sanitizer build: the product dataset kept the destroyed field among its lookup clients and
// read it when it was destroyed itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/reliability/SalesData.h"
#include "tests/reliability/SalesFile.h"

namespace reliability {
namespace {

struct Change {
  const char* name;
  std::function<void(SalesData& data, data::TADOQuery& spare)> change;
};
// A case shows by its name in test output.
void PrintTo(const Change& c, std::ostream* os) {
  *os << c.name;
}

class LifetimeTest : public testing::TestWithParam<Change> {};

TEST_P(LifetimeTest, ChangingALookupDataSetLeavesNoDanglingClient) {
  testsupport::TempDir dir;
  const std::string path = dir.File("db2.mdb");
  CreateSalesFile(path, 2, "delete");
  auto data = std::make_unique<SalesData>(path);
  auto* spare = new data::TADOQuery(&data->root);
  spare->SetConnection(data->connection);
  spare->SetSQL({"Select * from product100"});
  GetParam().change(*data, *spare);
  EXPECT_EQ(data->saleNo->AsString(), "S-1");
  // Destroying the sales fields before the product dataset, then everything.
  delete data->price;
  delete data->color;
  data->products->Close();
  data.reset();
}

INSTANTIATE_TEST_SUITE_P(Changes, LifetimeTest,
                         testing::Values(Change{"Cleared",
                                                [](SalesData& d, data::TADOQuery&) {
                                                  d.price->LookupDataSet = nullptr;
                                                  d.color->LookupDataSet = nullptr;
                                                }},
                                         Change{"PointedElsewhere",
                                                [](SalesData& d, data::TADOQuery& spare) {
                                                  d.price->LookupDataSet = &spare;
                                                }},
                                         Change{"ClearedThenReopened",
                                                [](SalesData& d, data::TADOQuery&) {
                                                  d.color->LookupDataSet = nullptr;
                                                  d.sales->Close();
                                                  d.color->LookupDataSet = d.products;
                                                  d.sales->Open();
                                                }}),
                         [](const testing::TestParamInfo<Change>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace reliability
