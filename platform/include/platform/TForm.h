// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A window built from a design: a component that owns its top-level Qt window and every
// component of its design.
//
// Usage (a derived window, created through TApplication::CreateForm):
//   class TForm1 : public platform::TForm {
//    public:
//     explicit TForm1(platform::TComponent* owner) : TForm(owner) {
//       BindHandler("FormCreate", [this] { FormCreate(); });
//       LoadDesign(kUnit1Design, Unit1Classes());  // read, scale, loaded steps
//       DBGrid1 = FindAs<ui::TDBGrid>("DBGrid1");   // references to its components
//     }
//     const char* ClassName() const override { return "TForm1"; }
//     ...
//   };
//
// Life: construction -> LoadDesign (reading, references, scaling, loaded steps) ->
// AfterConstruction (OnCreate) -> CreateHandle (native window, hidden) -> Show -> Close
// (asks the application to end its loop) -> destruction.
//
// Destruction order: the window is hidden; its native window is destroyed; then its child
// controls (last created first); then its other components in reverse creation order; then
// the Qt window itself. The same order applies when a derived constructor throws.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/ClassRegistry.h"
#include "platform/DesignColor.h"
#include "platform/DesignFont.h"
#include "platform/TComponent.h"

class QWidget;

namespace platform {

class TWinControl;
class FormWindow;

class TForm : public TComponent {
 public:
  // Creates the hidden window with the default settings; measures the screen's logical
  // pixels per inch (vertical), which the default font and scaling use.
  explicit TForm(TComponent* owner);
  ~TForm() override;
  const char* ClassName() const override { return "TForm"; }

  // The top-level window, and the area inside it that holds the child controls (it scrolls
  // when AutoScroll is on and the controls reach beyond it).
  QWidget* Window() const;
  QWidget* ClientArea() const;

  // Design settings: Left, Top, Width, Height (the outer frame, title bar included), Caption,
  // Color, Font.Name/Height/Style/Color/Charset, OldCreateOrder, OnCreate (a bound handler's
  // name), PixelsPerInch, TextHeight, Scaled, AutoScroll. Others raise EReadError.
  void SetSetting(std::string_view name, const DesignValue& value) override;
  // Components nested directly under the window in its design: controls get the client area
  // as their parent, the window's font and their design bounds; others are accepted as is.
  void ReadChild(TComponent& child) override;

  QRect DesignedFrame() const { return frame_; }
  const std::string& Caption() const { return caption_; }
  TColor Color() const { return color_; }
  const DesignFont& Font() const { return font_; }
  // The design's resolution until scaling, the screen's afterwards.
  int PixelsPerInch() const { return pixelsPerInch_; }
  int TextHeight() const { return textHeight_; }
  bool AutoScroll() const { return autoScroll_; }
  int ScreenPixelsPerInch() const { return screenPpi_; }
  // Whether reading the design changed the font from the default font.
  bool FontChangedByDesign() const { return fontChanged_; }
  // The child controls, in creation order.
  std::vector<TWinControl*> Controls() const;
  // The child controls by TabOrder (equal orders keep creation order).
  std::vector<TWinControl*> ControlsInTabOrder() const;

  // Runs the creation handler (OnCreate) unless OldCreateOrder ran it already; an error it
  // raises goes to the error report. TApplication::CreateForm calls it after construction.
  void AfterConstruction();
  // Creates the native window, still hidden.
  void CreateHandle();
  // Places the window at its designed frame and shows it in `state` (normal, maximised or
  // minimised).
  void Show(Qt::WindowState state);
  void Hide();
  // As the window's close button: the main window asks the application to end its loop
  // (the window stays as it is); another window hides.
  void Close();

 protected:
  using Handler = std::function<void()>;
  // Makes `handler` the one that a design setting naming `name` (OnCreate = FormCreate)
  // binds. Call before LoadDesign.
  void BindHandler(std::string name, Handler handler);

  // Reads `design` (DesignReader.h) into this window, fills references, scales the design
  // to the screen, then runs the loaded steps; with OldCreateOrder the creation handler runs
  // last. Call once, from the derived constructor. Errors pass to the caller (the window's
  // construction fails); the components created so far are destroyed with the window.
  void LoadDesign(std::string_view design, const ClassRegistry& classes);

  // The owned component `name` as a T; throws EReadError when it is missing or of another
  // class.
  template <class T>
  T* FindAs(std::string_view name) const {
    T* found = dynamic_cast<T*>(FindComponent(name));
    if (!found) MissingComponent(name);
    return found;
  }

 private:
  friend class FormWindow;
  [[noreturn]] void MissingComponent(std::string_view name) const;
  [[noreturn]] void BadSetting(std::string_view setting, const std::string& detail) const;
  void Scale();
  void ApplyFont();
  void ApplyFrame();
  void UpdateScrollRange();
  void Activated();
  void CloseRequested();
  void RunCreateHandler();

  std::unique_ptr<FormWindow> window_;
  QWidget* client_ = nullptr;  // owned by window_
  std::map<std::string, Handler, std::less<>> handlers_;
  Handler onCreate_;
  QRect frame_{0, 0, 320, 240};
  std::string caption_;
  TColor color_ = clBtnFace;
  DesignFont font_;
  int screenPpi_ = 96;
  int pixelsPerInch_ = 96;
  int textHeight_ = 13;
  bool fontChanged_ = false;
  bool oldCreateOrder_ = false;
  bool scaled_ = true;
  bool autoScroll_ = true;
  QSize appliedSize_;  // the client size ApplyFrame gave the window
  bool frameAdjusted_ = false;
};

}  // namespace platform
