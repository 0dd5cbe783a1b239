// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The vertical scroll bar of a view over rows it cannot number (the grid and the lookup list:
// the engine's cursor does not count its rows). The bar has five positions: the first row, a
// page back, somewhere between, a page on, the last row. It shows the middle unless the
// dataset stands at its first or last row; a drop of the thumb on one of the other four
// positions does what that position names.
#pragma once

#include <QAbstractSlider>

class QScrollBar;

namespace ui {

class FivePositionBar {
 public:
  enum Position { kFirst = 0, kPageBack = 1, kMiddle = 2, kPageOn = 3, kLast = 4 };

  FivePositionBar() = delete;
  // Gives `bar` the five positions, one step at a time.
  static void SetUp(QScrollBar& bar);
  // The position that shows where a dataset stands: at its start (Bof) the first, at its end
  // (Eof) the last, else the middle.
  static Position Showing(bool bof, bool eof);
  // What a drop of the thumb at `position` does: go to the first row, a page back, a page on,
  // to the last row; nothing (SliderNoAction) in the middle.
  static QAbstractSlider::SliderAction DropAt(int position);
};

}  // namespace ui
