// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameExtents_p.h"

#include <QGuiApplication>
#include <QThread>
#include <QWidget>

// Xlib's macros (Bool, Status, None...) clash with Qt's names, so it comes after Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

constexpr int kAnswerWaitSteps = 40;
constexpr unsigned long kAnswerWaitStepMs = 5;

// The _NET_FRAME_EXTENTS of `window`, when the window manager has set it.
bool ReadExtents(Display* display, Window window, Atom extents, QMargins& margins) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type,
                                    &format, &count, &after, &data);
  const bool found = rc == Success && data && format == 32 && count == 4;
  if (found) {
    const auto* values = reinterpret_cast<const long*>(data);
    margins = QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]),
                       static_cast<int>(values[1]), static_cast<int>(values[3]));
  }
  if (data) XFree(data);
  return found;
}

}  // namespace

QMargins AskFrameExtents(const QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return {};
  // A connection of our own: Qt reads its own from another thread.
  Display* display = XOpenDisplay(DisplayString(x11->display()));
  if (!display) return {};
  const auto id = static_cast<Window>(window.winId());
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  QMargins margins;
  for (int step = 0; step < kAnswerWaitSteps && !ReadExtents(display, id, extents, margins); ++step)
    QThread::msleep(kAnswerWaitStepMs);
  XCloseDisplay(display);
  return margins;
}

}  // namespace platform
