// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DesignColor.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform {
namespace {

// Reads colour settings of a design and supplies the matching Qt colours. ColorFromDesign accepts
// a number or a name from the table and throws EReadError for anything else. Its TColor may be a
// plain colour or a system colour; ToQColor splits the first into its bytes and looks the second
// up in the application's palette on each call, so that result follows the palette in force at the
// time.
struct NamedColor {
  const char* name;
  TColor color;
};

// Plain colours keep red in the lowest byte and blue in the highest, so clRed is 0x0000FF and
// clBlue is 0xFF0000.
constexpr NamedColor kNamedColors[] = {
    {"clWindow", clWindow},
    {"clWindowText", clWindowText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clBtnHighlight", clBtnHighlight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
};

}  // namespace

TColor ColorFromDesign(const DesignValue& value, std::string_view setting) {
  if (value.kind == DesignValue::Kind::Number) {
    // Tested on the 64-bit number, before the cast could cut an oversized value down to a
    // different colour.
    if (value.number < 0 || value.number > 0xFFFFFF)
      throw EReadError(Format("Invalid value for %.*s: a colour number is 0 to 16777215",
                              static_cast<int>(setting.size()), setting.data()));
    return static_cast<TColor>(value.number);
  }
  const std::string& name = value.AsIdentifier(setting);
  for (const NamedColor& named : kNamedColors)
    if (SameText(named.name, name)) return named.color;
  throw EReadError(Format("Invalid value for %.*s: %s is not a colour",
                          static_cast<int>(setting.size()), setting.data(), name.c_str()));
}

QColor ToQColor(TColor color) {
  // With no system bit set, the three low bytes are red, green and blue: 0x000080 gives red 128,
  // green 0, blue 0.
  if ((color & kSystemColor) == 0)
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  const QPalette palette = QGuiApplication::palette();
  switch (color) {
    case clWindow:
      return palette.color(QPalette::Base);
    case clHighlight:
      return palette.color(QPalette::Highlight);
    case clHighlightText:
      return palette.color(QPalette::HighlightedText);
    case clBtnFace:
      return palette.color(QPalette::Button);
    case clBtnShadow:
      return palette.color(QPalette::Dark);
    case clGrayText:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case clBtnText:
      return palette.color(QPalette::ButtonText);
    case clBtnHighlight:
      return palette.color(QPalette::Light);
    case clInfoText:
      return palette.color(QPalette::ToolTipText);
    case clInfoBk:
      return palette.color(QPalette::ToolTipBase);
    // A system colour without a case of its own also ends here and gets the text colour.
    default:
      return palette.color(QPalette::Text);  // clWindowText
  }
}

}  // namespace platform
