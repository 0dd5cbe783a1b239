// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A component that is also a control on the main window: a Qt widget placed at design
// bounds in its parent's client area, taking its font from the parent (ParentFont).
#pragma once

#include <QFont>
#include <QRect>

#include "platform/TComponent.h"

class QWidget;

namespace platform {

class TWinControl : public TComponent {
 public:
  explicit TWinControl(TComponent* owner) : TComponent(owner) {}

  // The control's widget. Created by the derived class's constructor; owned by it.
  virtual QWidget* Widget() const = 0;

  // Bounds in the parent's client area, in pixels.
  QRect Bounds() const { return bounds_; }
  void SetBounds(const QRect& bounds);
  int TabOrder() const { return tabOrder_; }

  // Called by the parent form when the control gets its parent and whenever the form's font
  // changes (the control follows it while ParentFont is on). The default sets the widget's
  // font.
  virtual void ParentFontChanged(const QFont& font);
  bool ParentFont() const { return parentFont_; }

  // Design settings: Left, Top, Width, Height, TabOrder, ParentFont; others go to the base.
  void SetSetting(std::string_view name, const DesignValue& value) override;

 private:
  QRect bounds_;
  int tabOrder_ = 0;
  bool parentFont_ = true;
};

}  // namespace platform
