// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The pick list and the lookup list as assistive technology sees them: a list whose items are
// the entries in view (the rows that show an entry), each named by its whole text, however
// narrow the list. The highlighted entry is the selected one and, since the list never takes
// the keyboard focus from the cell editor, it is announced as the focused object each time the
// highlight moves (keys, the mouse, type-ahead) and when the list opens; when the list closes
// and the editor stays open with the focus, the editor is announced again. An item stands for
// one entry: it is made when first asked for, kept while its row shows that entry, and goes
// when the row shows another one (the list scrolled) and with the list.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

#include "Accessible_p.h"

namespace ui {

class DropDownPopup;

class AccessibleList : public QAccessibleWidget {
 public:
  explicit AccessibleList(DropDownPopup* list);
  ~AccessibleList() override;
  AccessibleList(const AccessibleList&) = delete;
  AccessibleList& operator=(const AccessibleList&) = delete;

  // Tells assistive technology what changed in `list`: called by the list after every change
  // of what it shows; does nothing while no assistive technology listens.
  static void Changed(DropDownPopup& list);
  // `list` is hiding: after an announced entry, the editor is announced again.
  static void Closed(DropDownPopup& list);

  DropDownPopup* List() const;
  // Rows that show an entry.
  int Entries() const;
  // The highlighted row, or -1.
  int HighlightedRow() const;
  QAccessibleInterface* Item(int row) const;

  // The cell editor the list drops down from.
  QAccessibleInterface* parent() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

 private:
  struct Known {
    QAccessible::Id id = 0;
    QString name;
  };
  void CheckChanges(bool shown);

  mutable std::map<int, Known> items_;
  bool told_ = false;  // a highlighted item was announced while the list showed
  int toldRow_ = -1;
  QString toldName_;
};

class AccessibleListItem : public AccessibleLeaf {
 public:
  AccessibleListItem(DropDownPopup* list, int row);

  bool isValid() const override;
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text type) const override;
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override;
  QRect rect() const override;

 private:
  QPointer<DropDownPopup> list_;
  int row_;
};

}  // namespace ui
