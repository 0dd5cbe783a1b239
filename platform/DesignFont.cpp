// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DesignFont.h"

#include "FormScaling_p.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace platform {
namespace {

// Builds a font from design settings, applied one property at a time, and converts it to a QFont.
// Apply checks a value completely before storing it, so a setting that ends in EReadError leaves
// the font as it was. Its result says whether the stored value really changed, not merely whether
// the property was present in the design.
constexpr int kMaxFontHeight = 4096;

struct NamedCharset {
  const char* name;
  int value;
};

constexpr NamedCharset kCharsets[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Being noreturn, it can end CharsetFromDesign without a return value there. The setting is
// printed with an explicit length because a string_view need not end in a zero byte.
[[noreturn]] void BadValue(std::string_view setting, const std::string& detail) {
  throw EReadError(Format("Invalid value for %.*s: %s", static_cast<int>(setting.size()),
                          setting.data(), detail.c_str()));
}

// A number only has to lie in 0 to 255 and need not occur in the table: 2 and SYMBOL_CHARSET give
// the same result, and 3 is accepted too.
int CharsetFromDesign(const DesignValue& value, std::string_view setting) {
  if (value.kind == DesignValue::Kind::Number) {
    if (value.number < 0 || value.number > 255) BadValue(setting, "a character set is 0 to 255");
    return static_cast<int>(value.number);
  }
  const std::string& name = value.AsIdentifier(setting);
  for (const NamedCharset& charset : kCharsets)
    if (SameText(charset.name, name)) return charset.value;
  BadValue(setting, name + " is not a character set");
}

// T is deduced from both arguments, so their types must match exactly; this is why Apply casts the
// 64-bit height to int first.
template <class T>
bool Assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

DesignFont DesignFont::Default(int screenPpi) {
  DesignFont font;
  font.height = DefaultFontHeight(screenPpi);
  return font;
}

// The property name selects the field and must match exactly, including case; the setting is used
// only in error messages.
bool DesignFont::Apply(std::string_view property, const DesignValue& value,
                       std::string_view setting) {
  if (property == "Name") {
    const std::string& text = value.AsText(setting);
    if (text.empty()) BadValue(setting, "a font name is not empty");
    return Assign(name, text);
  }
  if (property == "Height") {
    const std::int64_t h = value.AsNumber(setting);
    // Checked while still 64 bits wide, so the cast below cannot change the value. Both signs are
    // allowed.
    if (h == 0 || h < -kMaxFontHeight || h > kMaxFontHeight)
      BadValue(setting, "a font height is -4096 to 4096 and not 0");
    return Assign(height, static_cast<int>(h));
  }
  if (property == "Color") return Assign(color, ColorFromDesign(value, setting));
  if (property == "Charset") return Assign(charset, CharsetFromDesign(value, setting));
  if (property == "Style") {
    if (value.kind != DesignValue::Kind::Set) BadValue(setting, "a set such as [fsBold] expected");
    // The set replaces all four styles: [fsBold] applied to an italic font turns bold on and
    // italic off, and an empty set clears everything. Collecting into locals keeps the font
    // untouched when a later member is unknown.
    bool b = false, i = false, u = false, s = false;
    for (const std::string& member : value.lines) {
      if (SameText(member, "fsBold")) {
        b = true;
      } else if (SameText(member, "fsItalic")) {
        i = true;
      } else if (SameText(member, "fsUnderline")) {
        u = true;
      } else if (SameText(member, "fsStrikeOut")) {
        s = true;
      } else {
        BadValue(setting, member + " is not a font style");
      }
    }
    // Must be worked out before the fields are overwritten below.
    const bool changed = b != bold || i != italic || u != underline || s != strikeOut;
    bold = b;
    italic = i;
    underline = u;
    strikeOut = s;
    return changed;
  }
  throw EReadError(Format("Error reading %.*s: Property %.*s does not exist",
                          static_cast<int>(setting.size()), setting.data(),
                          static_cast<int>(property.size()), property.data()));
}

QFont DesignFont::ToQFont() const {
  QFont font(QString::fromStdString(name));
  // The sign is dropped here: heights of -11 and 11 both give 11 pixels.
  font.setPixelSize(height < 0 ? -height : height);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStrikeOut(strikeOut);
  return font;
}

}  // namespace platform
