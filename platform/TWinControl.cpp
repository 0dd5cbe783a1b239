#include "TWinControl.h"

#include <QWidget>

#include "platform/Exceptions.h"

namespace platform {

void TWinControl::SetBounds(const QRect& bounds) {
  bounds_ = bounds;
  if (QWidget* w = Widget()) w->setGeometry(bounds_);
}

void TWinControl::ParentFontChanged(const QFont& font) {
  if (!parentFont_) return;
  if (QWidget* w = Widget()) w->setFont(font);
}

void TWinControl::SetSetting(std::string_view name, const DesignValue& value) {
  QRect b = bounds_;
  if (name == "Left") {
    b.moveLeft(static_cast<int>(value.AsNumber(name)));
  } else if (name == "Top") {
    b.moveTop(static_cast<int>(value.AsNumber(name)));
  } else if (name == "Width") {
    b.setWidth(static_cast<int>(value.AsNumber(name)));
  } else if (name == "Height") {
    b.setHeight(static_cast<int>(value.AsNumber(name)));
  } else if (name == "TabOrder") {
    tabOrder_ = static_cast<int>(value.AsNumber(name));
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
