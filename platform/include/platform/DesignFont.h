// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A font as a design describes it (Font.Name, Font.Height, ...), and its Qt form. The face
// may not exist here ("MS Sans Serif" on Linux); Qt's font matching then puts another in its
// place, and the window's scaling adapts the layout to it.
//
// Usage (a control with a TitleFont):
//   if (name.starts_with("TitleFont.")) { titleFont_.Apply(name.substr(10), value, name); }
#pragma once

#include <string>
#include <string_view>

#include <QFont>

#include "platform/DesignColor.h"
#include "platform/DesignValue.h"

namespace platform {

struct DesignFont {
  static constexpr int kDefaultCharset = 1;  // DEFAULT_CHARSET

  std::string name = "MS Sans Serif";
  // Negative: the character height in pixels; positive: the cell height (taken here as the
  // pixel size too). Never 0.
  int height = -11;
  int charset = kDefaultCharset;
  TColor color = clWindowText;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  // The default window font at `screenPpi`: "MS Sans Serif", 8 points, DEFAULT_CHARSET,
  // clWindowText, no style.
  static DesignFont Default(int screenPpi);

  // Applies one of Name, Height, Style ([fsBold, fsItalic, fsUnderline, fsStrikeOut]),
  // Color, Charset (a *_CHARSET name or 0..255). Returns whether the font changed. Throws
  // EReadError naming `setting` for another property or a bad value.
  bool Apply(std::string_view property, const DesignValue& value, std::string_view setting);

  // The Qt font: the family, a pixel size of |height|, the style.
  QFont ToQFont() const;

  bool operator==(const DesignFont&) const = default;
};

}  // namespace platform
