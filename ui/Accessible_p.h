// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What assistive technology (a screen reader, a magnifier) sees of the grid, its cell editor
// and the drop-down lists. Qt asks the factory installed here for an accessible interface the
// first time something asks for one, which happens only while assistive technology listens;
// until then nothing of this is built and the widgets only check QAccessible::isActive().
//
//   grid (GridView) ........ a table: a column-header cell per column, then one cell per column
//                            on every row the grid shows (AccessibleGrid_p.h)
//   cell editor ............ an editable text, the child of the current cell while it is open
//                            (AccessibleEditor_p.h)
//   pick list, lookup list . a list of the entries in view, the highlighted one focused
//                            (AccessibleLists_p.h)
#pragma once

namespace ui {

// The most characters of one text (a cell, an entry) a screen reader is told: far more than
// anyone listens to, and a stored value of any length costs no more than this.
constexpr int kLongestToldText = 1024;

// Installs the factory; the first call does it, later calls do nothing.
void InstallAccessibility();

}  // namespace ui
