// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's widget: a scroll area whose viewport is painted cell by cell from the dataset's
// held records. It keeps no state of its own; every event goes to GridControl.
#pragma once

#include <QAbstractScrollArea>

#include "ui/TDBGrid.h"

class QPainter;

namespace ui {

class GridControl;

class GridView : public QAbstractScrollArea {
 public:
  explicit GridView(GridControl& control);
  TDBGrid& Grid() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The second click of a double-click does nothing.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Only the horizontal bar scrolls pixels; the vertical bar moves the dataset.
  void scrollContentsBy(int dx, int dy) override;

 private:
  void PaintTitleRow(QPainter& painter);
  void PaintDataRows(QPainter& painter);
  void PaintIndicatorMark(QPainter& painter, const QRect& cell, TIndicatorMark mark);
  void PaintRaised(QPainter& painter, const QRect& cell);
  GridControl& control_;
};

}  // namespace ui
