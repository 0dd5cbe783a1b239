// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TestComponents.h"

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform_test {
namespace {
// Appends one entry to the shared log. Component calls, the window's constructor and handler, and
// the trace sink all write through here, so the order of entries is the order of events across
// them.
void Record(std::string entry) {
  Log().push_back(std::move(entry));
}

// Captures the state at the moment of the call, such as " reading=1 loading=0", so that a test can
// check when a call came as well as that it came.
std::string Flags(const platform::TComponent& c) {
  return platform::Format(" reading=%d loading=%d", c.IsReading() ? 1 : 0, c.IsLoading() ? 1 : 0);
}
}  // namespace

// The list is built on first use and handed out by reference, so a caller's reference sees later
// entries and is emptied by ClearLog.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

void ClearLog() {
  Log().clear();
}

// Returns copies, which a later ClearLog leaves alone.
std::vector<std::string> LogWith(std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& entry : Log())
    if (entry.starts_with(prefix)) out.push_back(entry);
  return out;
}

void InstallTraceSink() {
  platform::SetTraceSink([](std::string_view name, std::string_view event) {
    Record(std::string(name) + " " + std::string(event));
  });
}

void TTestItem::SetSetting(std::string_view name, const platform::DesignValue& value) {
  // When the base throws, the setting is neither logged nor kept.
  if (name == "Bad") TComponent::SetSetting(name, value);
  // Keeps just the name, because the target may come later in the design: Item1 refers to Item2
  // before Item2 is read.
  if (name == "Ref") refName_ = value.AsIdentifier(name);
  Record("set " + Name() + "." + std::string(name) + Flags(*this));
  settings.emplace_back(std::string(name), value);
}

void TTestItem::ReadChild(platform::TComponent& child) {
  Record("child " + Name() + " <- " + child.Name() + Flags(child));
  children.push_back(&child);
}

void TTestItem::ResolveReferences(const platform::TComponent& root) {
  Record("resolve " + Name());
  // Without a "Ref" setting, `ref` stays null and nothing is refused.
  if (refName_.empty()) return;
  ref = root.FindComponent(refName_);
  if (!ref) throw platform::EReadError(Name() + ": component " + refName_ + " not found");
}

void TTestItem::Loaded() {
  TComponent::Loaded();
  Record("loaded " + Name());
}

TTestControl::TTestControl(platform::TComponent* owner)
    : TWinControl(owner), widget_(std::make_unique<QWidget>()) {
  // A plain QWidget takes no focus by default.
  widget_->setFocusPolicy(Qt::StrongFocus);
}

TTestControl::~TTestControl() {
  // The body runs before the members are destroyed, so this entry precedes the end of the widget.
  Record("destroy widget of " + Name());
}

void TTestControl::Loaded() {
  TWinControl::Loaded();
  Record("loaded " + Name());
}

const platform::ClassRegistry& TestClasses() {
  static const platform::ClassRegistry classes = [] {
    platform::ClassRegistry r;
    r.Add<TTestRoot>("TTestRoot");
    r.Add<TTestItem>("TTestItem");
    r.Add<TTestLeaf>("TTestLeaf");
    r.Add<TTestControl>("TTestControl");
    // Registered like the others, but asking for an instance throws.
    r.Add("TBroken", [](platform::TComponent&) -> platform::TComponent* {
      throw platform::EOleSysError("Class not registered");
    });
    return r;
  }();
  return classes;
}

FormScript& NextForm() {
  static FormScript script;
  return script;
}

TTestForm* Form1 = nullptr;

TTestForm::TTestForm(platform::TComponent* owner) : TForm(owner) {
  Record(Form1 == this ? "reference set" : "reference not set");
  // A copy, so that changing NextForm() later does not alter what this window's handler does.
  const FormScript script = NextForm();
  // Bound before LoadDesign, since the design text names the handler in "OnCreate = FormCreate".
  BindHandler("FormCreate", [this, script] {
    Record("FormCreate " + Name() + Flags(*this));
    if (script.failInCreateHandler) throw platform::EDatabaseError("Creation failed?");
  });
  LoadDesign(script.design, TestClasses());
  // Thrown once the design is loaded, so the failure meets a window that already has its
  // components.
  if (script.failInConstructor) throw platform::EDatabaseError("Cannot open the table");
}

const char* const kFormDesign = R"(Form1: TTestForm
  Left = 192
  Top = 114
  Width = 696
  Height = 480
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  Grid1: TTestControl
    Left = 16
    Top = 64
    Width = 649
    Height = 353
    TabOrder = 1
  Edit1: TTestControl
    Left = 16
    Top = 8
    Width = 100
    Height = 21
    TabOrder = 0
  Item1: TTestItem
    Ref = Item2
  Item2: TTestItem
)";

}  // namespace platform_test
