// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Accessible_p.h"

#include <QAccessible>

#include "AccessibleEditor_p.h"
#include "AccessibleGrid_p.h"
#include "AccessibleLists_p.h"
#include "CellEditor_p.h"
#include "DropDownPopup_p.h"
#include "GridView_p.h"
#include "StatusLine_p.h"

namespace ui {
namespace {

// Makes the accessible objects for this UI's widgets when Qt asks for one: the casts are tried in
// order, and the first widget class that fits decides which object is made. Null leaves the object
// to Qt's other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<GridView*>(object)) return new AccessibleGrid(view);
  if (auto* editor = dynamic_cast<CellEditor*>(object)) return new AccessibleEditor(editor);
  if (auto* list = dynamic_cast<DropDownPopup*>(object)) return new AccessibleList(list);
  if (auto* line = dynamic_cast<StatusLineWidget*>(object)) return new AccessibleStatusLine(line);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // The static's initialiser runs once, so a repeated call does not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace ui
