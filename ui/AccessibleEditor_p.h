// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The cell editor as assistive technology sees it: an editable single-line text, the child of
// the grid's current cell while it is open. Its name is the column's title and the row's state
// ("product_no, editing"), so that a change of the state is heard as the focused object's new
// name; its description is the row's (see AccessibleGrid_p.h); its text, caret and selection are
// the line edit's.
//
// An object stands for one opening of the editor on one cell: the editor drops it when it is
// shown again (and the table when the editor moved to another cell while open), and Qt makes the
// next one when it is asked for. A screen reader keeps an object's parent once it has read it,
// and Qt 6.4's bridge does not tell a new parent: one object for every opening named the cell of
// the first opening as the place of all later ones.
//
// A drop-down list, while open, is the editor's last child (Qt leaves windows out of their
// parent's children), so that a reader finds it below the cell it drops down from.
//
// Qt tells the editor's own changes (text, caret, selection) and its taking the focus, which
// is when it opens. Editing through this interface goes the way pasting does: the editor's
// check of every change decides whether the new text stays.
#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace ui {

class CellEditor;

class AccessibleEditor : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleEditor(CellEditor* editor);
  ~AccessibleEditor() override;
  AccessibleEditor(const AccessibleEditor&) = delete;
  AccessibleEditor& operator=(const AccessibleEditor&) = delete;

  // Whether `editor` has an accessible object now (one is made when something asks for it).
  static bool Exists(const QWidget* editor);

  // --- QAccessibleInterface ---
  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessibleInterface* parent() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;
  QAccessible::State state() const override;

  // --- QAccessibleTextInterface ---
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // --- QAccessibleEditableTextInterface ---
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QLineEdit* Editor() const;
  QWidget* GridWidget() const;
  // The drop-down list shown below the editor, or nullptr.
  QWidget* OpenList() const;

  const QWidget* editor_;  // kept for the destructor, which may run after the widget's
};

}  // namespace ui
