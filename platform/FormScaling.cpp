// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FormScaling_p.h"

#include <climits>
#include <cstdint>

namespace platform {

// Scales font heights and control bounds by a ratio of two integers. Each of the other functions
// relies on MulDiv, which multiplies in 64 bits, truncates, and then corrects the quotient by one
// when the remainder is at least half the denominator.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t quotient = product / denominator;
  const std::int64_t remainder = product % denominator;
  const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
  const std::int64_t absDenominator = denominator < 0 ? -std::int64_t{denominator} : denominator;
  // The sign comes from the operands because the quotient may be 0: -1 × 1 / 2 truncates to 0 and
  // becomes -1.
  if (2 * absRemainder >= absDenominator) quotient += (product < 0) != (denominator < 0) ? -1 : 1;
  if (quotient > INT_MAX || quotient < INT_MIN) return -1;
  return static_cast<int>(quotient);
}

int DefaultFontHeight(int screenPpi) {
  // At 96 ppi, 768 / 72 is 10.67, so the height is -11.
  return -MulDiv(8, screenPpi, 72);
}

int ScaledFontHeight(int fontHeight, int screenPpi, int designPpi, bool fontChangedByDesign) {
  if (screenPpi == designPpi || !fontChangedByDesign || designPpi <= 0) return fontHeight;
  return MulDiv(fontHeight, screenPpi, designPpi);
}

QRect ScaledBounds(const QRect& bounds, int measured, int designed) {
  if (measured == designed || designed <= 0) return bounds;
  const int left = MulDiv(bounds.left(), measured, designed);
  const int top = MulDiv(bounds.top(), measured, designed);
  // Uses left plus width because QRect::right() is one less. Neighbours sharing an edge still
  // touch after rounding.
  const int right = MulDiv(bounds.left() + bounds.width(), measured, designed);
  const int bottom = MulDiv(bounds.top() + bounds.height(), measured, designed);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace platform
