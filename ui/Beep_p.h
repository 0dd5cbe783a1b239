// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The one seam for the warning sound the grid makes when it refuses a typed character. The
// program sounds QApplication::beep(); tests install a counter.
#pragma once

#include <functional>

namespace ui {

using BeepHandler = std::function<void()>;

// Installs the handler and returns the previous one; an empty handler restores the sound.
BeepHandler SetBeepHandler(BeepHandler handler);
// Sounds the warning through the installed handler.
void Beep();

}  // namespace ui
