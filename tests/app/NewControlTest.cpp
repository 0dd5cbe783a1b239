// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A control class the program does not have joins the main window's classes in one place: it
// is registered beside them, a design names it, it reads its own settings, finds the data
// source it names, and the window finds it by its name. Neither the design reader nor the
// form knows it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <memory>
#include <string>
#include <string_view>

#include "app/Unit1.h"
#include "platform/Exceptions.h"
#include "platform/TWinControl.h"
#include "platform/Text.h"

namespace {

// A label that says which data source it follows: a setting of its own (Caption) and a
// reference by name (DataSource).
class TSourceLabel : public platform::TWinControl {
 public:
  explicit TSourceLabel(platform::TComponent* owner) : TWinControl(owner), label_(new QLabel) {}
  ~TSourceLabel() override { delete label_.data(); }
  const char* ClassName() const override { return "TSourceLabel"; }
  QWidget* Widget() const override { return label_.data(); }

  void SetSetting(std::string_view name, const platform::DesignValue& value) override {
    if (name == "Caption") {
      label_->setText(QString::fromStdString(value.AsText(name)));
    } else if (name == "DataSource") {
      sourceName_ = value.AsIdentifier(name);
    } else {
      TWinControl::SetSetting(name, value);
    }
  }
  void ResolveReferences(const platform::TComponent& root) override {
    TWinControl::ResolveReferences(root);
    source = dynamic_cast<data::TDataSource*>(root.FindComponent(sourceName_));
    if (!source)
      throw platform::EReadError(
          platform::Format("Error reading %s.DataSource: Component %s not found", Name().c_str(),
                           sourceName_.c_str()));
  }

  QString Text() const { return label_->text(); }
  data::TDataSource* source = nullptr;

 private:
  QPointer<QLabel> label_;
  std::string sourceName_;
};

// A window read from a design with the program's classes and the label's.
class TLabelledForm : public platform::TForm {
 public:
  TLabelledForm(std::string_view design, const platform::ClassRegistry& classes) : TForm(nullptr) {
    LoadDesign(design, classes);
  }
  const char* ClassName() const override { return "TLabelledForm"; }
  using TForm::FindAs;
};

platform::ClassRegistry ProgramClassesAndTheLabel() {
  platform::ClassRegistry classes = Unit1Classes();
  classes.Add<TSourceLabel>("TSourceLabel");
  return classes;
}

TEST(NewControlTest, ARegisteredControlIsReadFromADesignAndFoundByName) {
  const char* const design = R"(Form1: TLabelledForm
  Width = 320
  Height = 200
  DataSource1: TDataSource
  Label1: TSourceLabel
    Left = 8
    Top = 8
    Width = 120
    Height = 20
    Caption = 'Sales'
    DataSource = DataSource1
    TabOrder = 0
)";
  TLabelledForm form(design, ProgramClassesAndTheLabel());
  auto* label = form.FindAs<TSourceLabel>("Label1");
  EXPECT_EQ(label->Text(), "Sales");
  EXPECT_EQ(label->source, form.FindAs<data::TDataSource>("DataSource1"));
  EXPECT_EQ(label->Widget()->parentWidget(), form.ClientArea());
  EXPECT_FALSE(label->Bounds().isEmpty());
}

TEST(NewControlTest, ItsOwnSettingsAndReferencesAreCheckedAsTheProgramsAre) {
  const struct {
    const char* lines;
    const char* error;
  } cases[] = {
      {"    Colour = 'red'\n",
       "Design line 6: Error reading Label1.Colour: Property Colour does not exist"},
      {"    DataSource = DataSource2\n",
       "Design line 3: Error reading Label1.DataSource: Component DataSource2 not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string design = std::string(
                                   "Form1: TLabelledForm\n"
                                   "  DataSource1: TDataSource\n"
                                   "  Label1: TSourceLabel\n"
                                   "    Left = 8\n"
                                   "    Caption = 'Sales'\n") +
                               c.lines;
    try {
      TLabelledForm form(design, ProgramClassesAndTheLabel());
      ADD_FAILURE() << "read";
    } catch (const platform::EReadError& error) {
      EXPECT_EQ(error.Message(), c.error);
    }
  }
  try {
    TLabelledForm form("Form1: TLabelledForm\n  Label1: TSourceLabel\n", Unit1Classes());
    ADD_FAILURE() << "read without the label's class";
  } catch (const platform::EReadError& error) {
    EXPECT_NE(error.Message().find("TSourceLabel"), std::string::npos) << error.Message();
  }
}

}  // namespace
