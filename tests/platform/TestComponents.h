// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Small component classes that record what the design reader, the window and the
// application do to them, in order, in one shared log.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "platform/ClassRegistry.h"
#include "platform/TComponent.h"
#include "platform/TForm.h"
#include "platform/TWinControl.h"

namespace platform_test {

// The shared log; the trace sink of the component model writes "<name> <event>" into it too.
std::vector<std::string>& Log();
void ClearLog();
// Entries of the log that start with `prefix`, in order.
std::vector<std::string> LogWith(std::string_view prefix);
// Sends the component model's trace ("<name> <event>") into the log.
void InstallTraceSink();

// Accepts every setting but "Bad" (refused as unknown) and "Ref" (a reference by name,
// resolved late; an unknown name is refused then); holds nested components.
class TTestItem : public platform::TComponent {
 public:
  explicit TTestItem(platform::TComponent* owner) : TComponent(owner) {}
  const char* ClassName() const override { return "TTestItem"; }
  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  void ReadChild(platform::TComponent& child) override;
  void ResolveReferences(const platform::TComponent& root) override;
  void Loaded() override;

  std::vector<std::pair<std::string, platform::DesignValue>> settings;
  std::vector<platform::TComponent*> children;
  platform::TComponent* ref = nullptr;

 private:
  std::string refName_;
};

// A design's root for the reader's tests.
class TTestRoot : public TTestItem {
 public:
  using TTestItem::TTestItem;
  const char* ClassName() const override { return "TTestRoot"; }
};

// Holds no nested components (the base refuses them).
class TTestLeaf : public TTestItem {
 public:
  using TTestItem::TTestItem;
  const char* ClassName() const override { return "TTestLeaf"; }
  void ReadChild(platform::TComponent& child) override { TComponent::ReadChild(child); }
};

// A focusable control.
class TTestControl : public platform::TWinControl {
 public:
  explicit TTestControl(platform::TComponent* owner);
  ~TTestControl() override;
  const char* ClassName() const override { return "TTestControl"; }
  QWidget* Widget() const override { return widget_.get(); }
  void Loaded() override;

 private:
  std::unique_ptr<QWidget> widget_;
};

// TTestRoot, TTestItem, TTestLeaf, TTestControl and TBroken (its factory fails).
const platform::ClassRegistry& TestClasses();

// A window read from NextFormDesign(); its creation handler "FormCreate" logs and, when
// asked, fails; its constructor fails after reading the design when asked.
struct FormScript {
  std::string design;
  bool failInConstructor = false;
  bool failInCreateHandler = false;
};
FormScript& NextForm();

class TTestForm : public platform::TForm {
 public:
  explicit TTestForm(platform::TComponent* owner);
  const char* ClassName() const override { return "TTestForm"; }
  using TForm::FindAs;
};

// The reference that TApplication::CreateForm fills; the constructor logs whether it
// already pointed to the window being built ("reference set").
extern TTestForm* Form1;

// The main window's design used by the window and application tests: two controls (Edit1
// with TabOrder 0 placed after Grid1 with TabOrder 1) and two non-visual components.
extern const char* const kFormDesign;

}  // namespace platform_test
