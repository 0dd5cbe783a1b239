/*
 * Routes Beep to the handler last set, or to QApplication::beep when that is empty; setting one
 * returns the previous, for restoring.
 */
#include "ui/Beep.h"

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
