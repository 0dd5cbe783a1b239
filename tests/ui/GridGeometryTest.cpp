// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's geometry on its own: metrics, cell rectangles, the hit test and the rows that
// fit, from the numbers that decide them, with no dataset, window or font.
#include <gtest/gtest.h>

#include <ostream>

#include "ui/GridGeometry_p.h"

namespace uitest {
namespace {

using ui::GridGeometry;
using ui::GridHit;

// Every option on, a 13-pixel font for the rows and the titles, three columns 64, 40 and 100
// wide, five rows shown: the indicator is 12 pixels with its line, the title row 18, each row
// 17; the columns start at 12, 77 and 118 and end before 219.
GridGeometry::Settings Standard(int scrolled = 0) {
  GridGeometry::Settings settings;
  settings.rowFontHeight = 13;
  settings.titleFontHeight = 13;
  settings.columnWidths = {64, 40, 100};
  settings.scrolled = scrolled;
  settings.rowCount = 5;
  return settings;
}

GridGeometry::Settings Bare() {
  GridGeometry::Settings settings = Standard();
  settings.indicator = settings.titles = settings.colLines = settings.rowLines = false;
  return settings;
}

TEST(GridGeometryTest, MetricsFollowTheOptionsAndTheFonts) {
  const GridGeometry standard(Standard());
  EXPECT_EQ(standard.ColLine(), 1);
  EXPECT_EQ(standard.RowLine(), 1);
  EXPECT_EQ(standard.IndicatorPitch(), GridGeometry::kIndicatorWidth + 1);
  EXPECT_EQ(standard.RowCellHeight(), 16);
  EXPECT_EQ(standard.RowPitch(), 17);
  EXPECT_EQ(standard.TitleCellHeight(), 17);
  EXPECT_EQ(standard.TitlePitch(), 18);
  EXPECT_EQ(standard.DataWidth(), 65 + 41 + 101);
  EXPECT_EQ(standard.ColumnLeft(0), 12);
  EXPECT_EQ(standard.ColumnLeft(3), 219);
  EXPECT_EQ(GridGeometry(Standard(10)).ColumnLeft(0), 2) << "scrolled 10 pixels";

  const GridGeometry bare(Bare());
  EXPECT_EQ(bare.ColLine(), 0);
  EXPECT_EQ(bare.RowLine(), 0);
  EXPECT_EQ(bare.IndicatorPitch(), 0);
  EXPECT_EQ(bare.TitleCellHeight(), 0);
  EXPECT_EQ(bare.TitlePitch(), 0);
  EXPECT_EQ(bare.RowPitch(), 16);
  EXPECT_EQ(bare.ColumnLeft(1), 64);
  EXPECT_EQ(bare.DataWidth(), 204);
}

TEST(GridGeometryTest, CellRectanglesLeaveTheLinesOut) {
  const struct {
    GridGeometry::Settings settings;
    int row, col;
    QRect rect;
  } cases[] = {
      {Standard(), -1, -1, QRect(0, 0, 11, 17)},     // the indicator's title
      {Standard(), -1, 1, QRect(77, 0, 40, 17)},     // a title
      {Standard(), 0, -1, QRect(0, 18, 11, 16)},     // an indicator cell
      {Standard(), 0, 0, QRect(12, 18, 64, 16)},     // the first cell
      {Standard(), 2, 1, QRect(77, 52, 40, 16)},     // further down and right
      {Standard(30), 1, 0, QRect(-18, 35, 64, 16)},  // scrolled under the indicator
      {Bare(), 1, 1, QRect(64, 16, 40, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.col);
    EXPECT_EQ(GridGeometry(c.settings).CellRect(c.row, c.col), c.rect);
  }
}

struct HitCase {
  const char* name;
  GridGeometry::Settings settings;
  QPoint point;
  GridHit::Kind kind;
  int row, col;
};
// A case shows by its name in test output.
void PrintTo(const HitCase& c, std::ostream* os) {
  *os << c.name;
}

class GridHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(GridHitTest, NamesWhatThePointIsOver) {
  const GridHit hit = GridGeometry(GetParam().settings).HitTest(GetParam().point);
  EXPECT_EQ(hit.kind, GetParam().kind);
  EXPECT_EQ(hit.row, GetParam().row);
  EXPECT_EQ(hit.col, GetParam().col);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridHitTest,
    testing::Values(
        HitCase{"IndicatorTitle", Standard(), {5, 5}, GridHit::None, -1, -1},
        HitCase{"Title", Standard(), {30, 5}, GridHit::Title, -1, 0},
        HitCase{"TitleBorder", Standard(), {76, 5}, GridHit::TitleBorder, -1, 0},
        HitCase{"TwoPixelsBeforeTheBorder", Standard(), {74, 5}, GridHit::TitleBorder, -1, 0},
        HitCase{"ThreePixelsBeforeTheBorder", Standard(), {73, 5}, GridHit::Title, -1, 0},
        HitCase{"TwoPixelsPastTheBorder", Standard(), {78, 5}, GridHit::TitleBorder, -1, 0},
        HitCase{"PastTheLastTitle", Standard(), {300, 5}, GridHit::None, -1, -1},
        HitCase{"IndicatorCell", Standard(), {5, 20}, GridHit::Indicator, 0, -1},
        HitCase{"Cell", Standard(), {80, 53}, GridHit::Cell, 2, 1},
        HitCase{"ColumnLineBelongsToItsColumn", Standard(), {76, 20}, GridHit::Cell, 0, 0},
        HitCase{"PastTheLastColumn", Standard(), {300, 20}, GridHit::None, 0, -1},
        HitCase{"PastTheRowsShown", Standard(), {30, 103}, GridHit::None, -1, -1},
        HitCase{"LeftOfTheViewport", Standard(), {-1, 20}, GridHit::None, -1, -1},
        HitCase{"BorderScrolledUnderTheIndicator", Standard(70), {6, 5}, GridHit::None, -1, -1},
        HitCase{"ScrolledCell", Standard(70), {13, 20}, GridHit::Cell, 0, 1},
        HitCase{"NoTitles", Bare(), {10, 5}, GridHit::Cell, 0, 0}),
    [](const testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST(GridGeometryTest, VisibleRowsFillTheAreaBelowTheTitles) {
  const struct {
    int width, height;
    int rows;
  } cases[] = {
      {300, 200, 10},  // (200 - 18) / 17
      {200, 200, 9},   // the columns do not fit: the horizontal bar takes 15
      {300, 10, 1},    // at least one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(GridGeometry(Standard()).VisibleRows(c.width, c.height, 15), c.rows);
  }
}

}  // namespace
}  // namespace uitest
