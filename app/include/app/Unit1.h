// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window: the sales grid over the sales dataset, with the product dataset behind the
// lookups and the product pick list. Everything it does comes from its design (Unit1.design)
// and its one handler, FormCreate.
#pragma once

#include "data/TADOConnection.h"
#include "data/TADOQuery.h"
#include "data/TDataSource.h"
#include "data/TField.h"
#include "platform/TForm.h"
#include "ui/TDBGrid.h"

class TForm1 : public platform::TForm {
 public:
  // Builds the window from its design: reads it, fills references, scales it to the screen
  // and runs the loaded steps (the connection and both datasets open there). Errors of the
  // openings go to the error report; any other error is raised (a fatal start-up error).
  explicit TForm1(platform::TComponent* owner);
  const char* ClassName() const override { return "TForm1"; }

  // The creation handler: fills the product-number column's pick list with one entry per
  // product, "number,colour,price", keeping the product's number beside it (the value the
  // entry gives the cell when chosen), from where the product dataset stands to its end. The
  // products are read in the background (TDataSet::FillInBackground): the list holds them
  // from its first use; a failure of that read goes to the error report.
  void FormCreate();

  // The window's components, in the order the class declares them.
  data::TADOConnection* ADOConnection1 = nullptr;
  data::TADOQuery* ADOQuery1 = nullptr;
  data::TADOQuery* ADOQuery2 = nullptr;
  data::TDataSource* DataSource1 = nullptr;
  data::TWideStringField* ADOQuery2sale_no = nullptr;
  data::TWideStringField* ADOQuery2product_no = nullptr;
  data::TIntegerField* ADOQuery2product_num = nullptr;
  data::TWideStringField* ADOQuery2house_no = nullptr;
  data::TWideStringField* ADOQuery2etc = nullptr;
  ui::TDBGrid* DBGrid1 = nullptr;
  data::TStringField* ADOQuery2color = nullptr;
  data::TStringField* ADOQuery2suggest_price = nullptr;
  data::TWideStringField* ADOQuery1product_no = nullptr;
  data::TWideStringField* ADOQuery1product_kind = nullptr;
  data::TWideStringField* ADOQuery1product_item = nullptr;
  data::TWideStringField* ADOQuery1product_color = nullptr;
  data::TWideStringField* ADOQuery1product_size = nullptr;
  data::TWideStringField* ADOQuery1product_picture = nullptr;
  data::TWideStringField* ADOQuery1product_unit = nullptr;
  data::TIntegerField* ADOQuery1suggest_price = nullptr;
  data::TWideStringField* ADOQuery1modify_date = nullptr;
  data::TWideStringField* ADOQuery1etc = nullptr;
};

// The component classes the main window's design may name, each under its class name. This is
// the one place a new control class is added: one line here, while the class itself reads its
// settings (SetSetting), finds what it names (ResolveReferences: root.FindComponent) and is
// found by its name (TForm::FindAs); the design reader and the form need no change.
const platform::ClassRegistry& Unit1Classes();

// The one main window; set while it is being constructed, cleared when that fails.
extern TForm1* Form1;

// The design text of TForm1 (Unit1.design, built into the program).
extern const char* const kUnit1Design;
