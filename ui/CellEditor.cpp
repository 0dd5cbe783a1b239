// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CellEditor_p.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <limits>
#include <optional>

#include "AccessibleEditor_p.h"
#include "AccessibleGrid_p.h"
#include "Beep_p.h"
#include "GridControl_p.h"
#include "LaterReport_p.h"

namespace ui {

CellEditor::CellEditor(GridControl& control, QWidget* parent)
    : QLineEdit(parent), control_(control) {
  setFrame(false);
  setDragEnabled(false);
  // Pasting through the context menu and dropping text pass the edit check like typing.
  setAcceptDrops(true);
  // A change made outside the editor's own events (an action of its context menu) is checked
  // when it is made; one the check refuses is put back once the line edit has finished it.
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (eventDepth_ > 0 || text() == approved_) return;
    if (text().size() > limit_) {
      // Cut once the line edit has finished the change, then checked.
      QMetaObject::invokeMethod(
          this,
          [this] {
            const Shown before{approved_, static_cast<int>(approved_.size())};
            if (text().size() > limit_) FitToLimit(before);
            if (text() != approved_) CheckChange(before);
          },
          Qt::QueuedConnection);
      return;
    }
    if (control_.CellChanged() || control_.AcceptChange()) {
      approved_ = text();
      return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (text() == approved_ || control_.CellChanged()) return;
          setText(approved_);
          end(false);
        },
        Qt::QueuedConnection);
  });
}

void CellEditor::Load(const QString& text) {
  approved_ = text;
  setText(text);
}

void CellEditor::SetLimit(int units) {
  limit_ = units;
  setMaxLength(std::numeric_limits<int>::max());
}

void CellEditor::SelectWhole() {
  const int length = static_cast<int>(text().size());
  // Selecting backwards from the end leaves the caret at 0: five characters give setSelection(5,
  // -5).
  setSelection(length, -length);
}

void CellEditor::SetButtonVisible(bool visible) {
  button_ = visible;
  buttonDown_ = false;
  setTextMargins(0, 0, visible ? ButtonRect().width() : 0, 0);
  update();
}

QRect CellEditor::ButtonRect() const {
  const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // QRect::right() is the last pixel inside, hence the + 1: in an editor 100 wide, a 16-pixel
  // button starts at 99 - 16 + 1 = 84 and covers 84 to 99.
  return QRect(rect().right() - width + 1, 0, width, height());
}

bool CellEditor::IsInput(const QEvent& event) {
  return event.type() == QEvent::KeyPress || event.type() == QEvent::InputMethod;
}

CellEditor::Shown CellEditor::Current() const {
  Shown shown;
  shown.text = text();
  shown.cursor = cursorPosition();
  shown.selectionStart = selectionStart();
  shown.selectionLength = static_cast<int>(selectedText().size());
  return shown;
}

void CellEditor::CheckChange(const Shown& before) {
  if (control_.CellChanged() || control_.AcceptChange()) {
    approved_ = text();
    return;
  }
  setText(approved_);
  if (before.text == approved_) PutBack(before);
}

void CellEditor::FitToLimit(const Shown& before) {
  const QString now = text();
  const QStringView was(approved_);
  // The inserted text ends at the caret, or at the end of a selection left on it; what follows
  // it was there before. Failing that, it is what differs between the two texts.
  const qsizetype end = hasSelectedText() ? selectionEnd() : cursorPosition();
  qsizetype after = now.size() - end;
  if (after > was.size() || QStringView(now).right(after) != was.right(after)) {
    after = 0;
    while (after < now.size() && after < was.size() &&
           now[now.size() - 1 - after] == was[was.size() - 1 - after])
      ++after;
  }
  qsizetype start = 0;
  while (start < now.size() - after && start < was.size() - after && now[start] == was[start])
    ++start;
  // Neither end of the inserted text falls inside a character.
  if (start > 0 && now[start - 1].isHighSurrogate()) --start;
  if (after > 0 && now[now.size() - after].isLowSurrogate()) --after;
  const qsizetype fixed = start + after;
  QString fitted;
  qsizetype keep = std::max<qsizetype>(0, limit_ - fixed);
  if (fixed <= limit_) {
    if (keep > 0 && now[start + keep - 1].isHighSurrogate()) --keep;
    fitted = now.left(start + keep) + now.right(after);
  } else {
    fitted = now.left(limit_);
    if (!fitted.isEmpty() && fitted.back().isHighSurrogate()) fitted.chop(1);
    start = fitted.size();
  }
  Beep();
  setText(fitted);
  if (fitted == approved_) {
    if (before.text == approved_) PutBack(before);
    return;
  }
  setCursorPosition(static_cast<int>(std::min(start + keep, fitted.size())));
}

void CellEditor::PutBack(const Shown& before) {
  if (before.selectionLength > 0 && before.cursor == before.selectionStart) {
    setSelection(before.selectionStart + before.selectionLength, -before.selectionLength);
  } else if (before.selectionLength > 0) {
    setSelection(before.selectionStart, before.selectionLength);
  } else {
    setCursorPosition(before.cursor);
  }
}

bool CellEditor::event(QEvent* event) {
  std::optional<GridControl::InputScope> input;
  if (IsInput(*event)) input.emplace(control_);
  if (IsInput(*event) && IsReportPending()) {
    event->accept();
    return true;
  }
  if (IsInput(*event) && !(control_.EditorOpen() && isVisible())) {
    if (event->type() == QEvent::KeyPress) control_.StrayKey(*static_cast<QKeyEvent*>(event));
    event->accept();
    return true;
  }
  if (event->type() == QEvent::InputMethod && !control_.CellChanged()) {
    // A composition shows in the text before it is committed, so it is checked first.
    const auto* input = static_cast<QInputMethodEvent*>(event);
    if (!input->preeditString().isEmpty() && !control_.AcceptChange()) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && control_.grid.Options().Has(TDBGridOption::dgTabs)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  const Shown before = Current();
  ++eventDepth_;
  const bool handled = QLineEdit::event(event);
  --eventDepth_;
  if (text().size() > limit_) FitToLimit(before);
  if (text() != approved_) CheckChange(before);
  return handled;
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
  // The control's own keys come first: one that EditorKey takes reaches neither AcceptCharacters
  // nor the line edit.
  if (!control_.EditorKey(*event) && control_.AcceptCharacters(*event))
    QLineEdit::keyPressEvent(event);
  // A key the line edit ignores (Right at the end of the text) must not reach the grid
  // behind it as a grid key.
  event->accept();
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  control_.FocusLost(event->reason());
}

void CellEditor::showEvent(QShowEvent* event) {
  // Each opening is a new object for assistive technology, whose place is the cell it edits.
  if (QAccessible::isActive() && AccessibleEditor::Exists(this)) AccessibleGrid::RetireEditor(this);
  QLineEdit::showEvent(event);
}

void CellEditor::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!button_) return;
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.rect = ButtonRect();
  option.state |= buttonDown_ ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.rect = ButtonRect().adjusted(3, 3, -3, -3);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void CellEditor::mousePressEvent(QMouseEvent* event) {
  if (button_ && event->button() == Qt::LeftButton &&
      ButtonRect().contains(event->position().toPoint())) {
    buttonDown_ = true;
    update();
    // The line edit does not see this press, so clicking the button neither moves the caret nor
    // starts a selection.
    control_.DropDownButtonPressed();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void CellEditor::mouseReleaseEvent(QMouseEvent* event) {
  // The press decides, not the position: a release anywhere ends a press that began on the button.
  if (buttonDown_) {
    buttonDown_ = false;
    update();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace ui
