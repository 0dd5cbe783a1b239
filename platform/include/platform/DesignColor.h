// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Colours as a design writes them: a name (clBtnFace, clWindowText, clRed, ...) or a number
// 0x00BBGGRR. The system colours follow the desktop's palette when they are shown.
//
// Usage (a control's SetSetting):
//   if (name == "Color") color_ = platform::ColorFromDesign(value, name);
//   widget->setPalette(...ToQColor(color_)...);
#pragma once

#include <cstdint>
#include <string_view>

#include <QColor>

#include "platform/DesignValue.h"

namespace platform {

// A colour: 0x00BBGGRR, or a system colour (the high bit set, the low byte its index).
using TColor = std::int32_t;

inline constexpr TColor kSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clWindow = kSystemColor | 5;
inline constexpr TColor clWindowText = kSystemColor | 8;
inline constexpr TColor clHighlight = kSystemColor | 13;
inline constexpr TColor clHighlightText = kSystemColor | 14;
inline constexpr TColor clBtnFace = kSystemColor | 15;
inline constexpr TColor clBtnShadow = kSystemColor | 16;
inline constexpr TColor clGrayText = kSystemColor | 17;
inline constexpr TColor clBtnText = kSystemColor | 18;
inline constexpr TColor clBtnHighlight = kSystemColor | 20;
inline constexpr TColor clInfoText = kSystemColor | 23;
inline constexpr TColor clInfoBk = kSystemColor | 24;

// The colour a setting names. Throws EReadError naming `setting` for an unknown name, a
// number outside 0..0xFFFFFF or a value of another kind.
TColor ColorFromDesign(const DesignValue& value, std::string_view setting);

// The colour to paint with; system colours come from the application's palette.
QColor ToQColor(TColor color);

}  // namespace platform
