// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FormScaling_p.h"

#include <climits>

#include <gtest/gtest.h>

namespace platform_test {
namespace {

using platform::MulDiv;

// The product needs more than 32 bits: INT_MAX * 2 / 2 must come back as INT_MAX. A zero
// denominator or a result outside int gives -1, which is also a genuine result, as -2 * 1 / 3
// shows, so -1 alone does not prove a failure.
TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
  struct Case {
    int number, numerator, denominator, result;
  } cases[] = {
      {7, 1, 2, 4},        {-7, 1, 2, -4},
      {5, 1, 2, 3},        {-5, 1, 2, -3},
      {1, 1, 3, 0},        {2, 1, 3, 1},
      {-2, 1, 3, -1},      {7, -1, 2, -4},
      {-11, 120, 96, -14}, {8, 96, 72, 11},
      {8, 120, 72, 13},    {665, 16, 13, 818},
      {417, 16, 13, 513},  {INT_MAX, 2, 2, INT_MAX},
      {5, 3, 0, -1},       {INT_MAX, 2, 1, -1},
      {INT_MIN, 2, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result);
  }
}

// A point is 1/72 inch, so the height is -(8 * ppi / 72) rounded: 95 gives 10.56 and 103 gives
// 11.44, both 11, while 104 gives 11.56 and so 12.
TEST(DefaultFontHeight, IsEightPointsAtTheScreensResolution) {
  EXPECT_EQ(platform::DefaultFontHeight(96), -11);
  EXPECT_EQ(platform::DefaultFontHeight(120), -13);
  for (int ppi = 95; ppi <= 103; ++ppi) EXPECT_EQ(platform::DefaultFontHeight(ppi), -11) << ppi;
  EXPECT_EQ(platform::DefaultFontHeight(104), -12);
}

// S: the screen's pixels per inch; changed: whether the design changed the font; T: the
// height of "0" measured after the font step. The design: PixelsPerInch 96, TextHeight 13,
// font height -11, the grid at 16, 64 with 649 x 353.
struct ScalingCase {
  const char* name;
  int screenPpi;
  bool fontChanged;
  int measured;
  int fontHeight;
  QRect grid;
};

// At 144 dpi the font is -11 * 144 / 96 = -16.5, rounded away from zero to -17. An unchanged font
// keeps -11 whatever the screen.
TEST(FormScaling, FontAndControlsFollowTheScreen) {
  const ScalingCase cases[] = {
      {"96 dpi, the font as designed", 96, false, 13, -11, QRect(16, 64, 649, 353)},
      {"96 dpi, another face stands in and measures 14", 96, false, 14, -11,
       QRect(17, 69, 699, 380)},
      {"96 dpi, another face measures 12", 96, false, 12, -11, QRect(15, 59, 599, 326)},
      {"120 dpi, 0 measures 16", 120, true, 16, -14, QRect(20, 79, 798, 434)},
      {"120 dpi, font left as the default", 120, false, 13, -11, QRect(16, 64, 649, 353)},
      {"144 dpi", 144, true, 20, -17, QRect(25, 98, 998, 544)},
      {"100 dpi, font unchanged from the default", 100, false, 13, -11, QRect(16, 64, 649, 353)},
  };
  for (const ScalingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ScaledFontHeight(-11, c.screenPpi, 96, c.fontChanged), c.fontHeight);
    const QRect grid = platform::ScaledBounds(QRect(16, 64, 649, 353), c.measured, 13);
    EXPECT_EQ(grid, c.grid);
  }
}

// Edges are scaled and the size is their difference: 665 * 16 / 13 gives 818 and the left edge 20,
// so the width is 798, where scaling 649 directly would give 799.
TEST(FormScaling, ScalesTheRightAndBottomEdges) {
  const QRect grid = platform::ScaledBounds(QRect(16, 64, 649, 353), 16, 13);
  // Left plus width is used because QRect::right() is one less than that sum.
  EXPECT_EQ(grid.left() + grid.width(), 818);
  EXPECT_EQ(grid.top() + grid.height(), 513);
  // A designed text height of 0 leaves the bounds alone instead of dividing by it.
  EXPECT_EQ(platform::ScaledBounds(QRect(3, 4, 5, 6), 20, 0), QRect(3, 4, 5, 6));
}

}  // namespace
}  // namespace platform_test
