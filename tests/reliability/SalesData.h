// The main window's data components built in code over one database file, with the design's
// settings: the connection, the product dataset with its ten fields, the sales dataset with its
// five data fields and two lookup fields, and the data source. Shared by the tests and by the
// writer program that they start as a child process.
#pragma once

#include <string>
#include <vector>

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "platform/TComponent.h"

namespace reliability {

struct SalesData {
  // Builds the components for `databasePath` (an absolute path), with `moreSettings`
  // (";Mode=Read", ...) after the design's connection string, runs their loaded steps and
  // opens the connection and both datasets. The component-object runtime must be joined.
  // Opening failures are raised (EOleException or EDatabaseError with their message).
  explicit SalesData(const std::string& databasePath, const std::string& moreSettings = "");

  platform::TComponent root{nullptr};
  data::TADOConnection* connection = nullptr;
  data::TADOQuery* products = nullptr;
  data::TADOQuery* sales = nullptr;
  data::TDataSource* source = nullptr;
  data::TField* saleNo = nullptr;
  data::TField* productNo = nullptr;
  data::TField* productNum = nullptr;
  data::TField* houseNo = nullptr;
  data::TField* etc = nullptr;
  data::TField* color = nullptr;
  data::TField* price = nullptr;
  // sale_no, product_no, product_num, house_no, etc: the columns a sales row is saved with.
  std::vector<data::TField*> dataFields;
};

// A field's value as the tests compare it with the file: "<null>" for null, else its text.
std::string ValueText(const data::TField& field);

}  // namespace reliability
