// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TWinControl.h"

#include <QWidget>

#include "platform/Exceptions.h"

namespace platform {

// Keeps a control's bounds and font in step with its Qt widget: SetSetting edits a copy of the
// bounds and hands it to SetBounds, which stores it and moves the widget if there is one.
void TWinControl::SetBounds(const QRect& bounds) {
  bounds_ = bounds;
  if (QWidget* w = Widget()) w->setGeometry(bounds_);
}

void TWinControl::ParentFontChanged(const QFont& font) {
  // With ParentFont off the control ignores the window's font.
  if (!parentFont_) return;
  if (QWidget* w = Widget()) w->setFont(font);
}

void TWinControl::SetSetting(std::string_view name, const DesignValue& value) {
  constexpr int kMaxCoordinate = 32767;
  QRect b = bounds_;
  if (name == "Left") {
    b.moveLeft(value.AsInt(name, -kMaxCoordinate - 1, kMaxCoordinate));
  } else if (name == "Top") {
    b.moveTop(value.AsInt(name, -kMaxCoordinate - 1, kMaxCoordinate));
  } else if (name == "Width") {
    b.setWidth(value.AsInt(name, 0, kMaxCoordinate));
  } else if (name == "Height") {
    b.setHeight(value.AsInt(name, 0, kMaxCoordinate));
  } else if (name == "TabOrder") {
    tabOrder_ = value.AsInt(name, 0, kMaxCoordinate);
    // TabOrder and ParentFont leave the geometry alone, so they return before SetBounds.
    return;
  } else if (name == "ParentFont") {
    parentFont_ = value.AsBool(name);
    return;
  } else {
    TComponent::SetSetting(name, value);
    return;
  }
  SetBounds(b);
}

}  // namespace platform
