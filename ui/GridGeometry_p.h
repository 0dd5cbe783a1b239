// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's geometry: where its title row, indicator column, rows and cells lie in the
// viewport, how many rows fit, and what a point of the viewport is over. It is arithmetic over
// the few numbers that decide it (which lines, indicator and titles the options draw, the
// fonts' heights, the columns' widths, the horizontal scroll, the rows shown), so it is built
// afresh from them when asked (GridControl::Geometry) and tested without a dataset or a
// widget.
//
// Layout, left to right: the indicator (kIndicatorWidth, then a column line), then each
// column in visual order (its width, then a column line), shifted left by the horizontal
// scroll. Top to bottom: the title row (the title font's height + 4, then a row line), then
// each row (the grid font's height + 3, then a row line). Lines are 1 pixel when the options
// draw them, else 0; without dgIndicator or dgTitles that part takes no room.
#pragma once

#include <QPoint>
#include <QRect>
#include <utility>
#include <vector>

namespace ui {

// Which part of the grid a point of the viewport is over.
struct GridHit {
  enum Kind { None, Title, TitleBorder, Indicator, Cell };
  Kind kind = None;
  int row = -1;  // visible row for Indicator and Cell
  int col = -1;  // visual column for Title, TitleBorder and Cell
};

class GridGeometry {
 public:
  static constexpr int kIndicatorWidth = 11;

  struct Settings {
    bool indicator = true;  // dgIndicator
    bool titles = true;     // dgTitles
    bool colLines = true;   // dgColLines
    bool rowLines = true;   // dgRowLines
    int rowFontHeight = 0;  // the height of a line of the grid's font
    int titleFontHeight = 0;
    std::vector<int> columnWidths;  // in visual order
    int scrolled = 0;               // the horizontal scroll bar's value
    int rowCount = 1;               // rows the grid shows, at least 1
  };

  explicit GridGeometry(Settings settings) : s_(std::move(settings)) {}

  int ColLine() const { return s_.colLines ? 1 : 0; }
  int RowLine() const { return s_.rowLines ? 1 : 0; }
  int IndicatorPitch() const { return s_.indicator ? kIndicatorWidth + ColLine() : 0; }
  int RowCellHeight() const { return s_.rowFontHeight + 3; }
  int RowPitch() const { return RowCellHeight() + RowLine(); }
  int TitleCellHeight() const { return s_.titles ? s_.titleFontHeight + 4 : 0; }
  int TitlePitch() const { return s_.titles ? TitleCellHeight() + RowLine() : 0; }
  // The left edge of visual column `col` (Count() for the edge after the last), after the
  // horizontal scroll.
  int ColumnLeft(int col) const;
  // Every column with its line.
  int DataWidth() const;
  // The rows that fit an area `width` × `height` (inside the frame, beside the vertical scroll
  // bar) below the titles, leaving `horizontalBarHeight` for the horizontal bar when the
  // columns are wider than the area; at least 1.
  int VisibleRows(int width, int height, int horizontalBarHeight) const;
  // The cell of visible row `row` (-1: the title row) and visual column `col` (-1: the
  // indicator), without its lines.
  QRect CellRect(int row, int col) const;
  // A title's right border takes 2 pixels either side of it; a row past the rows shown is
  // None.
  GridHit HitTest(QPoint point) const;

 private:
  int ColumnAt(int x) const;
  Settings s_;
};

}  // namespace ui
