// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Text between the program's UTF-8 strings and Qt's QString, in one place.
#pragma once

#include <QKeyEvent>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace ui {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) {
  return text.toStdString();
}

// The most characters a text `pixels` wide can show. Every character the fonts draw is at
// least a pixel wide, except marks that combine with their neighbours (the margin keeps
// those), so a text cut to this before Qt lays it out looks the same in that width, and a
// stored value of any length costs only what fits.
inline std::size_t CharactersWithin(int pixels) {
  return static_cast<std::size_t>(std::max(pixels, 0)) + 16;
}

// UTF-8 text as shown in a space `pixels` wide: cut to what fits, then converted.
inline QString ShownText(std::string_view text, int pixels) {
  return ToQString(platform::FirstCharacters(text, CharactersWithin(pixels)));
}

// UTF-8 text as at most `units` UTF-16 code units, never half a surrogate pair: what an
// editor that holds no more than `units` shows.
inline QString ToQStringWithin(std::string_view text, int units) {
  const auto limit = static_cast<std::size_t>(std::max(units, 0));
  QString result = ToQString(platform::FirstCharacters(text, limit));
  if (result.size() > units) {
    result.truncate(units);
    if (!result.isEmpty() && result.back().isHighSurrogate()) result.chop(1);
  }
  return result;
}

// The modifiers that make a key a command rather than typing: the grid leaves Alt out, so that
// AltGr's characters reach the cell; the drop-down lists count it in.
inline constexpr Qt::KeyboardModifiers kGridCommands = Qt::ControlModifier | Qt::MetaModifier;
inline constexpr Qt::KeyboardModifiers kListCommands = kGridCommands | Qt::AltModifier;

// Whether `event` types text: it carries a printable character (one outside the Basic
// Multilingual Plane too) and none of `commands`.
inline bool TypesText(const QKeyEvent& event, Qt::KeyboardModifiers commands) {
  const QString text = event.text();
  return !text.isEmpty() && QChar::isPrint(text.toUcs4().front()) &&
         !(event.modifiers() & commands);
}

}  // namespace ui
