// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AccessibleEditor_p.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <set>

#include "AccessibleGrid_p.h"
#include "CellEditor_p.h"
#include "DropDownPopup_p.h"
#include "QtText_p.h"
#include "ui/TDBGrid.h"

namespace ui {

namespace {

// The editors that have an accessible object now.
std::set<const QWidget*>& Known() {
  static std::set<const QWidget*> known;
  return known;
}

}  // namespace

AccessibleEditor::AccessibleEditor(CellEditor* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText), editor_(editor) {
  // Entered here and erased in the destructor, so the set mirrors the living objects without
  // asking Qt.
  Known().insert(editor);
}

AccessibleEditor::~AccessibleEditor() {
  // Erases by the stored address, since widget() is null once the widget is gone; an entry left
  // behind could match a later widget at the same address.
  Known().erase(editor_);
}

// Compares addresses and does not read through the pointer. Asking Qt instead would make the
// object, which is what a caller that just wants to know must avoid.
bool AccessibleEditor::Exists(const QWidget* editor) {
  return Known().count(editor) > 0;
}

// The cast holds because the constructor takes a CellEditor. The result is null after the widget's
// end.
QLineEdit* AccessibleEditor::Editor() const {
  return static_cast<QLineEdit*>(widget());
}

QWidget* AccessibleEditor::GridWidget() const {
  // The editor lies on the grid's viewport.
  const QWidget* viewport = Editor() ? Editor()->parentWidget() : nullptr;
  return viewport ? viewport->parentWidget() : nullptr;
}

// Each interface is a separate base class at its own address, so the cast to that base must come
// before the pointer turns into void*.
void* AccessibleEditor::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* AccessibleEditor::parent() const {
  // Looked up at each call, so the answer follows the grid's current cell. With no table or no
  // current cell, the plain widget parent stands in.
  if (const AccessibleGrid* table = AccessibleGrid::Of(GridWidget())) {
    if (QAccessibleInterface* cell = table->CurrentCell()) return cell;
  }
  return QAccessibleWidget::parent();
}

// Searches the direct children and takes the first visible list; lists that were closed but still
// exist are passed over.
QWidget* AccessibleEditor::OpenList() const {
  if (!Editor()) return nullptr;
  for (QObject* child : Editor()->children()) {
    auto* list = dynamic_cast<DropDownPopup*>(child);
    if (list && list->isVisible()) return list;
  }
  return nullptr;
}

// The list is counted after the children Qt knows. child() and indexOfChild() use the same place:
// with no other children, the open list has index 0.
int AccessibleEditor::childCount() const {
  return QAccessibleWidget::childCount() + (OpenList() ? 1 : 0);
}

QAccessibleInterface* AccessibleEditor::child(int index) const {
  QWidget* list = OpenList();
  if (list && index == QAccessibleWidget::childCount())
    return QAccessible::queryAccessibleInterface(list);
  return QAccessibleWidget::child(index);
}

int AccessibleEditor::indexOfChild(const QAccessibleInterface* child) const {
  QWidget* list = OpenList();
  // Compared by the widget behind the interface, not by the interface's own address.
  if (list && child && child->object() == list) return QAccessibleWidget::childCount();
  return QAccessibleWidget::indexOfChild(child);
}

QString AccessibleEditor::text(QAccessible::Text type) const {
  const AccessibleGrid* table = AccessibleGrid::Of(GridWidget());
  switch (type) {
    case QAccessible::Name:
      if (table && table->Grid().SelectedColumn()) {
        const QString title = ToQString(table->Grid().SelectedColumn()->Title().Caption());
        // rowDescription() takes a table row number, not a screen row: with 20 rows above the
        // screen, screen row 3 is passed as 23 and turned back into 3 there.
        const QString state = table->rowDescription(table->RowNumber(table->Grid().Row()));
        return state.isEmpty() ? title : title + QStringLiteral(", ") + state;
      }
      break;
    case QAccessible::Description:
      if (table) return table->CurrentDescription();
      break;
    case QAccessible::Value:
      return Editor() ? Editor()->text() : QString();
    default:
      break;
  }
  return QAccessibleWidget::text(type);
}

void AccessibleEditor::setText(QAccessible::Text type, const QString& text) {
  // Setting the value replaces the whole text by way of replaceText(), so the editor's check
  // applies; other kinds of text are ignored.
  if (type == QAccessible::Value) replaceText(0, characterCount(), text);
}

QAccessible::State AccessibleEditor::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !Editor()->isReadOnly();
  state.selectableText = true;
  state.focusable = true;
  return state;
}

void AccessibleEditor::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
  // Both offsets are already 0 here, so an unknown index or a missing selection reads as an empty
  // range.
  if (selectionIndex != 0 || !Editor()->hasSelectedText()) return;
  *startOffset = Editor()->selectionStart();
  *endOffset = Editor()->selectionEnd();
}

int AccessibleEditor::selectionCount() const {
  return Editor()->hasSelectedText() ? 1 : 0;
}

// A line edit holds one selection, so adding one replaces what was selected.
void AccessibleEditor::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void AccessibleEditor::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Editor()->deselect();
}

void AccessibleEditor::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // Qt wants a start and a length: offsets 2 and 5 become start 2, length 3.
  Editor()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleEditor::cursorPosition() const {
  return Editor()->cursorPosition();
}

void AccessibleEditor::setCursorPosition(int position) {
  Editor()->setCursorPosition(position);
}

QString AccessibleEditor::text(int startOffset, int endOffset) const {
  const QString all = Editor()->text();
  // The start is clamped first, because it is the lower bound for the end. In "abcde", 3 to 99
  // gives "de", and an end before the start gives an empty text.
  startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
  endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
  return all.mid(startOffset, endOffset - startOffset);
}

int AccessibleEditor::characterCount() const {
  return static_cast<int>(Editor()->text().size());
}

QRect AccessibleEditor::characterRect(int offset) const {
  const QLineEdit& editor = *Editor();
  const QString all = editor.text();
  // The offset just past the last character has no rectangle, though the caret may stand there.
  if (offset < 0 || offset >= all.size()) return {};
  // Measured from the caret, whose place Qt knows however the text is scrolled.
  const QFontMetrics metrics(editor.font());
  const QRect caret = editor.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const int caretX = caret.center().x();
  // The distance between two text widths, added to the caret's place: with the caret at 40, 50
  // pixels of text before the offset and 30 before the caret, the character starts at 60.
  const int x = caretX + metrics.horizontalAdvance(all.left(offset)) -
                metrics.horizontalAdvance(all.left(editor.cursorPosition()));
  const QRect local(x, caret.top(), metrics.horizontalAdvance(all.at(offset)), caret.height());
  return QRect(editor.mapToGlobal(local.topLeft()), local.size());
}

int AccessibleEditor::offsetAtPoint(const QPoint& point) const {
  return Editor()->cursorPositionAt(Editor()->mapFromGlobal(point));
}

void AccessibleEditor::scrollToSubstring(int startIndex, int endIndex) {
  // The end is shown first and the start last, so the start is in view even when the range is
  // wider than the editor. The caret stays at the start.
  Editor()->setCursorPosition(endIndex);
  Editor()->setCursorPosition(startIndex);
}

// The whole text is one run without attributes, whatever offset is asked about.
QString AccessibleEditor::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

void AccessibleEditor::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void AccessibleEditor::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

// The one path for all editing here: deleting passes an empty text, inserting an empty range. In
// "abcdef", replacing 2 to 4 with "X" asks for "abXef".
void AccessibleEditor::replaceText(int startOffset, int endOffset, const QString& text) {
  QLineEdit& editor = *Editor();
  const int size = static_cast<int>(editor.text().size());
  startOffset = std::clamp(startOffset, 0, size);
  endOffset = std::clamp(endOffset, startOffset, size);
  if (endOffset > startOffset) {
    editor.setSelection(startOffset, endOffset - startOffset);
  } else {
    // insert() replaces what is selected. Setting the caret drops an existing selection, so a pure
    // insertion does not overwrite it.
    editor.setCursorPosition(startOffset);
  }
  // insert() is an edit of the user's: the editor checks it as it checks pasting.
  editor.insert(text);
}

}  // namespace ui
