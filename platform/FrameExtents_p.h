// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The frame a window manager will put around a top-level window, asked of it before the
// window is first shown, so that the window can be given the client size and place that make
// its outer frame the designed one from the start.
#pragma once

#include <QMargins>

class QWidget;

namespace platform {

// The frame's widths around `window`'s client area (left, top, right, bottom). On X11 the
// window manager is asked (_NET_REQUEST_FRAME_EXTENTS) and given up to 200 ms to answer;
// elsewhere, or without an answer, the margins are null.
QMargins AskFrameExtents(const QWidget& window);

}  // namespace platform
