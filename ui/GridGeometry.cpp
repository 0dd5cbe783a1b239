// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GridGeometry_p.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>

namespace ui {

// Converts between grid cells and viewport pixels, working only from the settings held in s_.
// Columns run rightward from the indicator, shifted left by the scroll, and rows stack below the
// titles. CellRect and ColumnAt both rely on ColumnLeft, so rectangles and hits agree. A col equal
// to the column count gives the edge after the last column.
int GridGeometry::ColumnLeft(int col) const {
  assert(col >= 0 && static_cast<std::size_t>(col) <= s_.columnWidths.size() &&
         "ColumnLeft: no such column edge");
  int x = IndicatorPitch() - s_.scrolled;
  for (int i = 0; i < col; ++i) x += s_.columnWidths[static_cast<std::size_t>(i)] + ColLine();
  return x;
}

int GridGeometry::DataWidth() const {
  int width = 0;
  for (int columnWidth : s_.columnWidths) width += columnWidth + ColLine();
  return width;
}

int GridGeometry::VisibleRows(int width, int height, int horizontalBarHeight) const {
  height -= TitlePitch();
  // The horizontal bar costs height only when the columns overflow: height 200, titles 20, bar 16
  // and row pitch 18 leave 164 / 18 = 9 whole rows.
  if (IndicatorPitch() + DataWidth() > width) height -= horizontalBarHeight;
  return std::max(1, height / RowPitch());
}

QRect GridGeometry::CellRect(int row, int col) const {
  int top = 0;
  int height = TitleCellHeight();
  if (row >= 0) {
    top = TitlePitch() + row * RowPitch();
    height = RowCellHeight();
  }
  if (col < 0) return QRect(0, top, IndicatorPitch() - ColLine(), height);
  assert(static_cast<std::size_t>(col) < s_.columnWidths.size() && "CellRect: no such column");
  return QRect(ColumnLeft(col), top, s_.columnWidths[static_cast<std::size_t>(col)], height);
}

int GridGeometry::ColumnAt(int x) const {
  // Columns scrolled beneath the indicator must not be hit through it.
  if (x < IndicatorPitch()) return -1;
  const int count = static_cast<int>(s_.columnWidths.size());
  for (int col = 0; col < count; ++col) {
    const int left = ColumnLeft(col);
    if (x >= left && x < left + s_.columnWidths[static_cast<std::size_t>(col)] + ColLine())
      return col;
  }
  return -1;
}

GridHit GridGeometry::HitTest(QPoint point) const {
  GridHit hit;
  const int count = static_cast<int>(s_.columnWidths.size());
  const int x = point.x();
  if (x < 0 || point.y() < 0) return hit;
  if (point.y() < TitlePitch()) {
    for (int col = 0; col < count; ++col) {
      const int border = ColumnLeft(col) + s_.columnWidths[static_cast<std::size_t>(col)];
      // Borders are tried before titles, so a border at x 62 claims 60 to 64, even inside the next
      // column's title.
      if (border >= IndicatorPitch() && std::abs(x - border) <= 2) {
        hit.kind = GridHit::TitleBorder;
        hit.col = col;
        return hit;
      }
    }
    hit.col = ColumnAt(x);
    if (hit.col >= 0) hit.kind = GridHit::Title;
    return hit;
  }
  const int row = (point.y() - TitlePitch()) / RowPitch();
  // Below the last row the hit keeps its default kind and row.
  if (row >= s_.rowCount) return hit;
  hit.row = row;
  if (x < IndicatorPitch()) {
    hit.kind = GridHit::Indicator;
    return hit;
  }
  hit.col = ColumnAt(x);
  if (hit.col >= 0) hit.kind = GridHit::Cell;
  return hit;
}

}  // namespace ui
