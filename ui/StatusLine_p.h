// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The status line's widget and what a screen reader sees of it: a status bar whose name is
// the text it shows.
#pragma once

#include <QAccessibleWidget>
#include <QLabel>

namespace ui {

class StatusLineWidget : public QLabel {
 public:
  explicit StatusLineWidget(QWidget* parent = nullptr) : QLabel(parent) {
    setObjectName("StatusLine");
    setTextFormat(Qt::PlainText);
  }
};

class AccessibleStatusLine : public QAccessibleWidget {
 public:
  explicit AccessibleStatusLine(StatusLineWidget* line)
      : QAccessibleWidget(line, QAccessible::StatusBar) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

}  // namespace ui
