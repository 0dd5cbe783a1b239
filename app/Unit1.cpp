// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Unit1.h"

#include <string>

#include "platform/ClassRegistry.h"
#include "ui/TColumn.h"
#include "ui/TFindBar.h"
#include "ui/TStatusLine.h"

TForm1* Form1 = nullptr;

const platform::ClassRegistry& Unit1Classes() {
  static const platform::ClassRegistry classes = [] {
    platform::ClassRegistry c;
    c.Add<ui::TDBGrid>("TDBGrid");
    c.Add<ui::TFindBar>("TFindBar");
    c.Add<ui::TStatusLine>("TStatusLine");
    c.Add<data::TADOConnection>("TADOConnection");
    c.Add<data::TADOQuery>("TADOQuery");
    c.Add<data::TWideStringField>("TWideStringField");
    c.Add<data::TIntegerField>("TIntegerField");
    c.Add<data::TStringField>("TStringField");
    c.Add<data::TDataSource>("TDataSource");
    return c;
  }();
  return classes;
}

TForm1::TForm1(platform::TComponent* owner) : TForm(owner) {
  BindHandler("FormCreate", [this] { FormCreate(); });
  // References first: the loaded steps of LoadDesign may already reach the window (through
  // Form1) and its components.
  LoadDesign(kUnit1Design, Unit1Classes());
  ADOConnection1 = FindAs<data::TADOConnection>("ADOConnection1");
  ADOQuery1 = FindAs<data::TADOQuery>("ADOQuery1");
  ADOQuery2 = FindAs<data::TADOQuery>("ADOQuery2");
  DataSource1 = FindAs<data::TDataSource>("DataSource1");
  ADOQuery2sale_no = FindAs<data::TWideStringField>("ADOQuery2sale_no");
  ADOQuery2product_no = FindAs<data::TWideStringField>("ADOQuery2product_no");
  ADOQuery2product_num = FindAs<data::TIntegerField>("ADOQuery2product_num");
  ADOQuery2house_no = FindAs<data::TWideStringField>("ADOQuery2house_no");
  ADOQuery2etc = FindAs<data::TWideStringField>("ADOQuery2etc");
  DBGrid1 = FindAs<ui::TDBGrid>("DBGrid1");
  ADOQuery2color = FindAs<data::TStringField>("ADOQuery2color");
  ADOQuery2suggest_price = FindAs<data::TStringField>("ADOQuery2suggest_price");
  ADOQuery1product_no = FindAs<data::TWideStringField>("ADOQuery1product_no");
  ADOQuery1product_kind = FindAs<data::TWideStringField>("ADOQuery1product_kind");
  ADOQuery1product_item = FindAs<data::TWideStringField>("ADOQuery1product_item");
  ADOQuery1product_color = FindAs<data::TWideStringField>("ADOQuery1product_color");
  ADOQuery1product_size = FindAs<data::TWideStringField>("ADOQuery1product_size");
  ADOQuery1product_picture = FindAs<data::TWideStringField>("ADOQuery1product_picture");
  ADOQuery1product_unit = FindAs<data::TWideStringField>("ADOQuery1product_unit");
  ADOQuery1suggest_price = FindAs<data::TIntegerField>("ADOQuery1suggest_price");
  ADOQuery1modify_date = FindAs<data::TWideStringField>("ADOQuery1modify_date");
  ADOQuery1etc = FindAs<data::TWideStringField>("ADOQuery1etc");
}

void TForm1::FormCreate() {
  platform::TStrings& pickList = DBGrid1->Columns()[0]->PickList();
  pickList.Clear();
  // One entry per product, from wherever the product dataset stands (just opened: its first
  // row) to its end, where the dataset is left. The products are read beside the window's
  // first paint, by the dataset's background read; the list holds them from its first use.
  // Each entry keeps the product's number beside its text, since choosing the entry gives the
  // sale that number; a number or a colour may hold a comma, so it is never parsed back out.
  ADOQuery1->FillInBackground(pickList, {"Product_no", "product_color", "suggest_price"},
                              [](const std::vector<std::string>& texts, platform::TStrings& list) {
                                std::string entry = texts[0];
                                entry += ',';
                                entry += texts[1];
                                entry += ',';
                                entry += texts[2];
                                list.Add(entry, texts[0]);
                              });
}
