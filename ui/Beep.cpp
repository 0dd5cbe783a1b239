// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Beep_p.h"

#include <QApplication>

namespace ui {
namespace {
BeepHandler& Handler() {
  static BeepHandler handler;
  return handler;
}
}  // namespace

BeepHandler SetBeepHandler(BeepHandler handler) {
  BeepHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void Beep() {
  if (Handler()) {
    Handler()();
    return;
  }
  QApplication::beep();
}

}  // namespace ui
