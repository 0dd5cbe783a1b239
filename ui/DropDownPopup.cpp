// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "DropDownPopup_p.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>

#include "AccessibleLists_p.h"
#include "LaterReport_p.h"

namespace ui {

// Shows rows of text in a popup window and turns mouse, wheel and key events into calls on the
// subclass or on the owner's hooks. The subclass supplies the rows and moves the highlight; this
// class handles size, place, painting and tracking. A press or drag reaches PressRow through
// HighlightAt, and the release asks the owner to finish through closeUp. The owner answers by
// calling Close, whose closing_ mark keeps hideEvent from calling the hook again. Popup resets the
// tracking state, so TrackFromButton has to follow it.
DropDownPopup::DropDownPopup(QLineEdit& editor, Hooks hooks)
    : QWidget(&editor, Qt::Popup | Qt::FramelessWindowHint),
      editor_(editor),
      hooks_(std::move(hooks)),
      scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::NoFocus);
  // Promises Qt that paintEvent covers every pixel, which its fillRect over the whole widget does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A press outside the list is handed on by the list itself (mousePressEvent), on every
  // window system, so Qt must not replay it a second time.
  setAttribute(Qt::WA_NoMouseReplay);
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->hide();
}

// Measures the popup's own font, which matches the editor's once Popup has copied it.
int DropDownPopup::RowHeight() const {
  return QFontMetrics(font()).height();
}

int DropDownPopup::RowsWidth() const {
  // isVisibleTo also answers correctly while the popup itself is still hidden. A width of 200 with
  // a 16-pixel bar leaves 200 - 4 - 16 = 180 for the rows.
  const int bar = scrollBar_->isVisibleTo(this) ? scrollBar_->width() : 0;
  return std::max(0, width() - 2 * kFrame - bar);
}

int DropDownPopup::RowAt(QPoint point) const {
  // The frame is ruled out before dividing, because -1 / 16 is 0 and y = 1 would count as row 0.
  // With rows 16 high, y = 17 is row 0 and y = 18 is row 1; the status line gives -1.
  if (point.x() < kFrame || point.x() >= kFrame + RowsWidth() || point.y() < kFrame) return -1;
  const int row = (point.y() - kFrame) / RowHeight();
  return row < RowSlots() ? row : -1;
}

void DropDownPopup::Popup(int width, bool scrollBar) {
  // The font comes first because the height below is computed from it.
  setFont(editor_.font());
  setPalette(editor_.palette());
  track_ = Track::None;
  fromButton_ = false;
  const QScreen* screen = editor_.screen();
  // A list as wide as a huge entry would cost memory and time for what no screen shows.
  if (screen) width = std::min(width, screen->geometry().width());
  // Eight rows of 16 pixels with a status line take 9 * 16 + 4 = 148.
  const QSize size(width, (RowSlots() + (status_.isEmpty() ? 0 : 1)) * RowHeight() + 2 * kFrame);
  const QPoint below = editor_.mapToGlobal(QPoint(0, editor_.height()));
  QPoint place = below;
  // QRect::bottom is the last row of pixels, hence the + 1: on a screen from 0 to 1079, a list
  // ending exactly at 1080 still fits below.
  if (screen && below.y() + size.height() > screen->geometry().bottom() + 1)
    place = editor_.mapToGlobal(QPoint(0, -size.height()));
  scrollBar_->setVisible(scrollBar);
  setGeometry(QRect(place, size));
  show();
  Redraw();
}

void DropDownPopup::Reshape(int width, bool scrollBar) {
  const QScreen* screen = editor_.screen();
  if (screen) width = std::min(width, screen->geometry().width());
  const int height = (RowSlots() + (status_.isEmpty() ? 0 : 1)) * RowHeight() + 2 * kFrame;
  scrollBar_->setVisible(scrollBar);
  QRect place = geometry();
  // A list shown above the editor keeps its bottom edge there.
  const bool above = mapToGlobal(QPoint(0, 0)).y() < editor_.mapToGlobal(QPoint(0, 0)).y();
  // With the bottom at 499 and a new height of 148 the top becomes 352, and setHeight then leaves
  // the bottom at 499. Setting the height alone would move the lower edge instead.
  if (above) place.setTop(place.bottom() + 1 - height);
  place.setHeight(height);
  place.setWidth(width);
  setGeometry(place);
  Redraw();
}

// Neither resizes nor repaints; Popup and Reshape make room for the line, so the status has to be
// set before them.
void DropDownPopup::SetStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  setAccessibleDescription(status);
}

void DropDownPopup::Redraw() {
  update();
  AccessibleList::Changed(*this);
}

void DropDownPopup::Close() {
  // hide delivers hideEvent before it returns, so the mark needs to stand just around this call.
  closing_ = true;
  hide();
  closing_ = false;
  track_ = Track::None;
  fromButton_ = false;
}

void DropDownPopup::TrackFromButton() {
  track_ = Track::FromButton;
  // Kept apart from track_, which turns to InList when the drag enters the list, while the
  // button's release must still be reported.
  fromButton_ = true;
}

// Runs after closeUp has hidden the list, so widgetAt finds what lay beneath it; if that is still
// this popup, nothing is sent.
void DropDownPopup::PassOn(const QMouseEvent& press) {
  const QPoint global = press.globalPosition().toPoint();
  const QPointer<QWidget> target = QApplication::widgetAt(global);
  if (!target || target->window() == window()) return;
  QWindow* handle = target->window()->windowHandle();
  if (!handle) return;
  // The press goes to the native window, not the widget, so Qt does its usual delivery from there,
  // with the position in that window's coordinates.
  const QPointF local = handle->mapFromGlobal(press.globalPosition());
  QMouseEvent passed(QEvent::MouseButtonPress, local, local, press.globalPosition(), press.button(),
                     press.buttons(), press.modifiers(), press.pointingDevice());
  passed.setTimestamp(press.timestamp());
  QCoreApplication::sendEvent(handle, &passed);
}

bool DropDownPopup::OnEditorButton(QPoint global) const {
  const QPoint local = editor_.mapFromGlobal(global);
  const int width = editor_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &editor_);
  // With an editor 120 wide and a 16-pixel bar, x from 104 to 119 is the button.
  return editor_.rect().contains(local) && local.x() >= editor_.width() - width;
}

void DropDownPopup::resizeEvent(QResizeEvent*) {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
  const int status = status_.isEmpty() ? 0 : RowHeight();
  // The bar stops above the status line, beside the rows alone.
  scrollBar_->setGeometry(width() - kFrame - bar, kFrame, bar, height() - 2 * kFrame - status);
}

void DropDownPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  painter.fillRect(rect(), colors.color(QPalette::Base));
  painter.setPen(colors.color(QPalette::WindowText));
  // drawRect draws its right and bottom lines one pixel beyond the given size, so the rectangle is
  // shrunk to keep them inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const int rowHeight = RowHeight();
  const int rowsWidth = RowsWidth();
  for (int row = 0; row < RowSlots(); ++row) {
    const QRect cell(kFrame, kFrame + row * rowHeight, rowsWidth, rowHeight);
    const bool highlighted = IsRowHighlighted(row);
    if (highlighted) painter.fillRect(cell, colors.color(QPalette::Highlight));
    painter.setPen(colors.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(cell.adjusted(2, 0, -2, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, RowText(row));
  }
  if (!status_.isEmpty()) {
    const QRect line(kFrame, kFrame + RowSlots() * rowHeight, rowsWidth, rowHeight);
    painter.setPen(colors.color(QPalette::PlaceholderText));
    // The 4 matches the 2-pixel margins on both sides.
    painter.drawText(line.adjusted(2, 0, -2, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(status_, Qt::ElideRight, rowsWidth - 4));
  }
}

void DropDownPopup::HighlightAt(QPoint point) {
  const int row = RowAt(point);
  // A point off the rows leaves the highlight as it is.
  if (row >= 0) ReportLater(*this, [&] { PressRow(row); });
}

void DropDownPopup::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (!rect().contains(point)) {
    const QPoint global = event->globalPosition().toPoint();
    const bool onButton = OnEditorButton(global);
    track_ = Track::None;
    hooks_.closeUp(false);
    // A press on the editor's own button is held back, since passing it on would open the list
    // again.
    if (!onButton) PassOn(*event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Set for a press on the frame too; its release inside the list then applies the current
  // highlight.
  track_ = Track::InList;
  HighlightAt(point);
}

void DropDownPopup::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (track_ == Track::FromButton && RowAt(point) >= 0) track_ = Track::InList;
  if (track_ == Track::InList) HighlightAt(point);
}

void DropDownPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Track track = track_;
  // Tracking is cleared before the hooks run, as they may close the list. After a drag from the
  // button to a row, buttonReleased comes first, then closeUp(true).
  track_ = Track::None;
  if (std::exchange(fromButton_, false)) hooks_.buttonReleased();
  if (track == Track::InList) hooks_.closeUp(rect().contains(event->position().toPoint()));
}

void DropDownPopup::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click acts as a press.
  mousePressEvent(event);
}

void DropDownPopup::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
  // Qt reports a turn upwards as positive, so a delta of 240 becomes WheelLines(-2).
  if (steps != 0) ReportLater(*this, [&] { WheelLines(-steps); });
}

void DropDownPopup::keyPressEvent(QKeyEvent* event) {
  QCoreApplication::sendEvent(&editor_, event);
  // The editor received this same event object, so this overrides whatever answer it left there.
  event->accept();
}

void DropDownPopup::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
}

void DropDownPopup::hideEvent(QHideEvent*) {
  AccessibleList::Closed(*this);
  track_ = Track::None;
  // Reached without closing_ when Qt or the window system hides the popup; the owner must then
  // learn that its list is gone.
  if (!closing_) hooks_.closeUp(false);
}

}  // namespace ui
