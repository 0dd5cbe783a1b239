// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Beep_p.h"

#include <QApplication>

#include "platform/HandlerSeam.h"

namespace ui {
namespace {
using BeepSeam = platform::HandlerSeam<BeepHandler, struct BeepTag>;
}  // namespace

BeepHandler SetBeepHandler(BeepHandler handler) {
  return BeepSeam::Set(std::move(handler));
}

void Beep() {
  if (const BeepHandler& handler = BeepSeam::Get()) {
    handler();
    return;
  }
  QApplication::beep();
}

}  // namespace ui
