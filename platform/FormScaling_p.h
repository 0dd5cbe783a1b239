// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The arithmetic that adapts a design made at one screen resolution to the screen at hand.
// Pure functions, so that every case can be checked without a screen.
#pragma once

#include <QRect>

namespace platform {

// number × numerator / denominator, rounded to the nearest integer with halves away from
// zero, computed without intermediate overflow. -1 when denominator is 0 or the result does
// not fit in an int (the operating system's MulDiv convention).
int MulDiv(int number, int numerator, int denominator);

// The height of the default window font ("MS Sans Serif", 8 points) at `screenPpi`.
int DefaultFontHeight(int screenPpi);

// Step 1 of scaling: the window font's new height. It changes only when the screen's
// resolution differs from the design's and the design changed the font.
int ScaledFontHeight(int fontHeight, int screenPpi, int designPpi, bool fontChangedByDesign);

// Step 3: a child control's new bounds when the text height measured now (`measured`)
// differs from the design's (`designed`). The right and bottom edges are scaled and the size
// follows from them. Unchanged when the two are equal or `designed` is not positive.
QRect ScaledBounds(const QRect& bounds, int measured, int designed);

}  // namespace platform
