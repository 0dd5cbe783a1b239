// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FivePositionBar_p.h"

#include <QScrollBar>

namespace ui {

// Maps a dataset's place to scroll bar values and thumb drops back to actions; the values name
// places, never row numbers, so the range stays 0 to 4 however many rows exist.
void FivePositionBar::SetUp(QScrollBar& bar) {
  bar.setRange(kFirst, kLast);
  bar.setPageStep(1);
  bar.setSingleStep(1);
}

FivePositionBar::Position FivePositionBar::Showing(bool bof, bool eof) {
  // Bof is tested first, so when both flags are set the bar shows 0, not 4.
  if (bof) return kFirst;
  return eof ? kLast : kMiddle;
}

QAbstractSlider::SliderAction FivePositionBar::DropAt(int position) {
  switch (position) {
    case kFirst:
      return QAbstractSlider::SliderToMinimum;
    case kPageBack:
      return QAbstractSlider::SliderPageStepSub;
    case kPageOn:
      return QAbstractSlider::SliderPageStepAdd;
    case kLast:
      return QAbstractSlider::SliderToMaximum;
    default:
      return QAbstractSlider::SliderNoAction;
  }
}

}  // namespace ui
