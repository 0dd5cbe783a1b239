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

#include <QAccessibleInterface>

namespace ui {

// The most characters of one text (a cell, an entry) a screen reader is told: far more than
// anyone listens to, and a stored value of any length costs no more than this.
constexpr int kLongestToldText = 1024;

// An object with no widget and no children of its own (a list's entry, the table's notice):
// what such an object answers about children and text setting, written once.
class AccessibleLeaf : public QAccessibleInterface {
 public:
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
};

// Installs the factory; the first call does it, later calls do nothing.
void InstallAccessibility();

}  // namespace ui
