// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A till of the server tests: the real main window, built as the program builds it at start-up
// over a chosen location (sales --database).
#pragma once

#include <string>

#include "app/Unit1.h"
#include "data/DatabaseLocation.h"

namespace servertest {

class Till {
 public:
  explicit Till(const std::string& location) {
    data::UseDatabaseLocation(location);
    form_ = new TForm1(nullptr);
    Form1 = form_;
    form_->AfterConstruction();
    data::UseDatabaseLocation(std::nullopt);
  }
  ~Till() {
    if (Form1 == form_) Form1 = nullptr;
    delete form_;
  }
  Till(const Till&) = delete;
  Till& operator=(const Till&) = delete;

  TForm1* operator->() const { return form_; }
  // Waits for the products the window reads in the background through a connection of its
  // own, so that the till's own calls are the only ones made afterwards (a network fault then
  // meets them alone).
  void WaitForTheProducts() const { form_->DBGrid1->Columns()[0]->PickList().Settle(); }
  std::string Field(const char* name) const {
    return form_->ADOQuery2->FieldByName(name)->AsString();
  }

 private:
  TForm1* form_ = nullptr;
};

}  // namespace servertest
