// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's message-box handler for the seam in MessageBox.h: a QMessageBox with the
// request's caption, text (plain, never markup) and icon, modal for the whole program.
// OK is the default button; with OK and Cancel, Esc and the close button answer Cancel, with
// OK alone they answer OK. The widget that had the focus before gets it back afterwards, in
// its window made active again.
// TApplication installs it; tests keep their scripted answerer instead.
#pragma once

#include "platform/MessageBox.h"

namespace platform {

MessageAnswer ShowQtMessageBox(const MessageBoxRequest& request);

}  // namespace platform
