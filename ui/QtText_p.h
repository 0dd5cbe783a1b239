// Text between the program's UTF-8 strings and Qt's QString, in one place.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) {
  return text.toStdString();
}

}  // namespace ui
