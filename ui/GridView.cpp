// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GridView_p.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include "GridControl_p.h"
#include "QtText_p.h"

namespace ui {

// Passes Qt's events on to the control and paints the viewport from what the control answers. Each
// painting pass takes one GridGeometry from the control, so cells, lines and clips within it
// agree, and the state of the selection, drag and editor is asked for, not stored. paintEvent
// works from back to front: background, titles, rows, then the marker of a column being dragged.
// The handlers use the control without checking it, so it must outlive the view's events.
GridView::GridView(GridControl& control) : control_(control) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Without tracking, moves arrive only while a button is down, and MouseMove could not change the
  // cursor over a title border.
  viewport()->setMouseTracking(true);
  viewport()->setBackgroundRole(QPalette::Base);
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, 0);
  connect(vertical, &QAbstractSlider::actionTriggered, this,
          [this](int action) { control_.ScrollAction(action); });
  // ScrollAction ignores a thumb being dragged, so the drop is handled here, from the position
  // where the thumb was let go.
  connect(vertical, &QAbstractSlider::sliderReleased, this,
          [this, vertical] { control_.ScrollReleased(vertical->sliderPosition()); });
}

TDBGrid& GridView::Grid() const {
  return control_.grid;
}

bool GridView::event(QEvent* event) {
  // Row heights follow the font, so the layout is worked out again when it changes.
  if (event->type() == QEvent::FontChange) control_.Relayout();
  // Tab and Shift+Tab move between cells instead of leaving the grid (dgTabs).
  if (event->type() == QEvent::KeyPress && control_.grid.Options().Has(TDBGridOption::dgTabs)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // The base class's event() would use these keys to move the focus, so they go straight to
      // the key handler and are reported as handled. Qt reports Shift+Tab as Key_Backtab.
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void GridView::keyPressEvent(QKeyEvent* event) {
  control_.KeyPress(*event);
}
void GridView::mousePressEvent(QMouseEvent* event) {
  control_.MousePress(*event);
}
void GridView::mouseMoveEvent(QMouseEvent* event) {
  control_.MouseMove(*event);
}
void GridView::mouseReleaseEvent(QMouseEvent* event) {
  control_.MouseRelease(*event);
}
void GridView::mouseDoubleClickEvent(QMouseEvent*) {}

void GridView::wheelEvent(QWheelEvent* event) {
  // One notch away from the user is 120, which gives 1 step; Wheel negates it and moves one row
  // back. Wheel ignores 0 steps.
  control_.Wheel(event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep);
}

void GridView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Unless dgAlwaysShowSelection is set, the current cell is highlighted only with the focus, so
  // gaining it changes the picture. FocusLost repaints for the opposite case.
  control_.Repaint();
}

void GridView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  control_.FocusLost(event->reason());
}

void GridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  control_.UpdateBufferCount();
  control_.UpdateScrollBars();
  control_.PlaceEditor();
}

void GridView::scrollContentsBy(int dx, int) {
  if (dx == 0) return;
  control_.PlaceEditor();
  // The indicator stays in place while the columns shift, so the viewport is painted anew instead
  // of having its pixels moved.
  viewport()->update();
}

void GridView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  PaintTitleRow(painter);
  PaintDataRows(painter);
  const int drop = control_.DropBoundary();
  // DropBoundary is -1 unless a title is being dragged.
  if (drop >= 0) {
    // Centred on the line before the column at the boundary (or after the last column).
    const int x = control_.ColumnLeft(drop) - control_.ColLine();
    // With the boundary's left edge at 100 and column lines on, x is 99 and the bar covers 98 to
    // 100.
    painter.fillRect(QRect(x - 1, 0, 3, control_.TitlePitch()),
                     palette().color(QPalette::Highlight));
  }
}

// Draws a button-like cell whose edges lie inside `cell`, leaving the grid lines around it alone.
// The dark edges come last and so own the two corners they share with the light ones.
void GridView::PaintRaised(QPainter& painter, const QRect& cell) {
  painter.fillRect(cell, palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(cell.topLeft(), cell.topRight());
  painter.drawLine(cell.topLeft(), cell.bottomLeft());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(cell.bottomLeft(), cell.bottomRight());
  painter.drawLine(cell.topRight(), cell.bottomRight());
}

void GridView::PaintTitleRow(QPainter& painter) {
  const GridGeometry geometry = control_.Geometry();
  const int height = geometry.TitleCellHeight();
  if (height == 0) return;
  const TDBGrid& grid = control_.grid;
  const QColor lines = palette().color(QPalette::Dark);
  const int indicator = geometry.IndicatorPitch();
  if (indicator > 0) PaintRaised(painter, geometry.CellRect(-1, -1));
  painter.save();
  // The clip begins after the indicator, so a column scrolled to the left cannot paint over it.
  painter.setClipRect(QRect(indicator, 0, viewport()->width() - indicator, height + 1));
  painter.setFont(grid.TitleFont());
  const QColor text = platform::ToQColor(grid.TitleFontColor());
  for (int col = 0; col < grid.Columns().Count(); ++col) {
    const QRect cell = geometry.CellRect(-1, col);
    PaintRaised(painter, cell);
    painter.setPen(text);
    painter.save();
    // Intersecting keeps the row's clip in force as well, and the inner restore drops only the
    // cell's part of it.
    painter.setClipRect(cell, Qt::IntersectClip);
    const QRect caption = cell.adjusted(2, 2, 0, 0);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     ShownText(grid.Columns()[col]->Title().Caption(), caption.width()));
    painter.restore();
  }
  painter.restore();
  if (geometry.RowLine() > 0) {
    painter.setPen(lines);
    const int right = geometry.ColumnLeft(grid.Columns().Count());
    // The end point is inclusive, hence the -1. With an indicator pitch of 12 and two columns of
    // 50 with lines, unscrolled, the right edge is 114 and the line ends at 113. The maximum keeps
    // the line under the indicator when the columns end further left.
    painter.drawLine(0, height, std::max(right, indicator) - 1, height);
  }
}

void GridView::PaintDataRows(QPainter& painter) {
  const GridGeometry geometry = control_.Geometry();
  const TDBGrid& grid = control_.grid;
  const QPalette& colors = palette();
  const int indicator = geometry.IndicatorPitch();
  const int count = grid.Columns().Count();
  const bool selection =
      control_.HasFocus() || grid.Options().Has(TDBGridOption::dgAlwaysShowSelection);
  painter.setFont(font());
  for (int row = 0; row < control_.RowCount(); ++row) {
    if (indicator > 0) {
      const QRect cell = geometry.CellRect(row, -1);
      PaintRaised(painter, cell);
      PaintIndicatorMark(painter, cell, control_.Indicator(row));
    }
    painter.save();
    // A viewport narrower than the indicator gives a width of 0, not a negative one.
    painter.setClipRect(
        QRect(indicator, 0, std::max(0, viewport()->width() - indicator), viewport()->height()));
    for (int col = 0; col < count; ++col) {
      const QRect cell = geometry.CellRect(row, col);
      const bool current =
          selection && row == control_.CurrentRow() && col == control_.Col() && control_.Active();
      painter.fillRect(cell, colors.color(current ? QPalette::Highlight : QPalette::Base));
      painter.setPen(colors.color(current ? QPalette::HighlightedText : QPalette::Text));
      painter.save();
      painter.setClipRect(cell, Qt::IntersectClip);
      const QRect text = cell.adjusted(2, 2, 0, 0);
      painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       control_.ShownCellText(row, col, text.width()));
      painter.restore();
      if (current) {
        painter.setPen(QPen(colors.color(QPalette::HighlightedText), 1, Qt::DotLine));
        // drawRect with a 1-pixel pen reaches one pixel past the rectangle's width and height, so
        // both shrink by 1 to keep the dots inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
      }
      if (geometry.ColLine() > 0) {
        painter.setPen(colors.color(QPalette::Mid));
        // The line runs on through the row line's pixel, leaving no gap where the two cross.
        painter.drawLine(cell.right() + 1, cell.top(), cell.right() + 1,
                         cell.bottom() + geometry.RowLine());
      }
    }
    painter.restore();
    if (geometry.RowLine() > 0) {
      // Only the bottom edge is used, so the indicator's cell serves when there are no columns.
      const QRect first = geometry.CellRect(row, count > 0 ? 0 : -1);
      const int y = first.bottom() + 1;
      painter.setPen(colors.color(QPalette::Mid));
      painter.drawLine(indicator, y, std::max(indicator, geometry.ColumnLeft(count)) - 1, y);
    }
  }
}

void GridView::PaintIndicatorMark(QPainter& painter, const QRect& cell, TIndicatorMark kind) {
  if (kind == TIndicatorMark::None) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink = palette().color(QPalette::ButtonText);
  painter.setPen(ink);
  painter.setBrush(ink);
  // The indicator is 11 pixels wide, from 0 to 10, so its centre is 5 and the arrow spans 3 to 7.
  const QPoint c = cell.center();
  switch (kind) {
    case TIndicatorMark::Browse: {
      // A small arrow pointing at the row.
      QPainterPath arrow;
      arrow.moveTo(c.x() - 2, c.y() - 4);
      arrow.lineTo(c.x() + 2, c.y());
      arrow.lineTo(c.x() - 2, c.y() + 4);
      arrow.closeSubpath();
      painter.drawPath(arrow);
      break;
    }
    case TIndicatorMark::Edit:
      // A text caret: the row is being edited.
      painter.drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
      painter.drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
      painter.drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
      break;
    case TIndicatorMark::Insert:
      // An asterisk: the row is new.
      painter.drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
      painter.drawLine(c.x() - 3, c.y() - 2, c.x() + 3, c.y() + 2);
      painter.drawLine(c.x() - 3, c.y() + 2, c.x() + 3, c.y() - 2);
      break;
    case TIndicatorMark::None:
      break;
  }
  painter.restore();
}

}  // namespace ui
