#include "ui/CellEditor_p.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "ui/GridControl_p.h"

namespace ui {

CellEditor::CellEditor(GridControl& control, QWidget* parent)
    : QLineEdit(parent), control_(control) {
  setFrame(false);
  // Text changes only through keys, where the grid can check them first.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setDragEnabled(false);
}

void CellEditor::SetButtonVisible(bool visible) {
  button_ = visible;
  buttonDown_ = false;
  setTextMargins(0, 0, visible ? ButtonRect().width() : 0, 0);
  update();
}

QRect CellEditor::ButtonRect() const {
  const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return QRect(rect().right() - width + 1, 0, width, height());
}

bool CellEditor::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && control_.grid.Options().Has(TDBGridOption::dgTabs)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
  if (!control_.EditorKey(*event) && control_.AcceptTextChange(*event))
    QLineEdit::keyPressEvent(event);
  // A key the line edit ignores (Right at the end of the text) must not reach the grid
  // behind it as a grid key.
  event->accept();
}

void CellEditor::inputMethodEvent(QInputMethodEvent* event) {
  const bool changing = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
  if (changing && !control_.AcceptEdit()) return;
  QLineEdit::inputMethodEvent(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  control_.FocusLost(event->reason());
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
    control_.DropDownButtonPressed();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void CellEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (buttonDown_) {
    buttonDown_ = false;
    update();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace ui
