// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's data components built in code over one database, with its design's
// settings given as the design reader gives them, in its design's order: the connection, the
// product dataset with its ten fields, the sales dataset with its five data fields and two
// lookup fields, and the data source. The data layer's tests, the reliability tests and their
// writer program build them here; no widget library is needed.
#pragma once

#include <string>
#include <vector>

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "platform/TComponent.h"

namespace testsupport {

struct SalesComponents {
  // When the connection and the datasets open.
  enum class Opening {
    // Built and their references resolved; Load runs the loaded steps later.
    OnLoad,
    // The loaded steps run at once, in the main window's order; as at start-up they open the
    // connection and both datasets and show a failure in a message box.
    Loaded,
    // The loaded steps run without opening anything; then the connection and both datasets
    // are opened, and a failure is raised (EOleException or EDatabaseError).
    Raised,
  };

  // The component-object runtime must be joined.
  explicit SalesComponents(const std::string& connectionString, Opening opening = Opening::Loaded);
  SalesComponents(const SalesComponents&) = delete;
  SalesComponents& operator=(const SalesComponents&) = delete;
  // Runs the loaded steps in the main window's order.
  void Load();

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
  // The product dataset's fields in design order.
  std::vector<data::TField*> productFields;
  // sale_no, product_no, product_num, house_no, etc: the columns a sales row is saved with.
  std::vector<data::TField*> dataFields;
};

// A field's value as the tests compare it with the file: "<null>" for null, else its text.
std::string ValueText(const data::TField& field);

}  // namespace testsupport
