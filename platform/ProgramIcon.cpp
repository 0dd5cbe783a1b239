/*
 * Draws the program's icon in code, a white slip on a blue rounded square, so no image file is
 * needed.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace platform {

QIcon ProgramIcon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1F, 0x5F, 0xA8));
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  // The slip, with a torn lower edge.
  QPolygonF slip;
  slip << QPointF(8, 5) << QPointF(24, 5) << QPointF(24, 25);
  // Each step adds one tooth, down to y 27 and back to 25; the last ends at (8, 25), and
  // drawPolygon closes the left side.
  for (int x = 24; x > 8; x -= 4) slip << QPointF(x - 2, 27) << QPointF(x - 4, 25);
  painter.setBrush(Qt::white);
  painter.drawPolygon(slip);
  painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
  for (int y = 10; y <= 18; y += 4) painter.drawLine(QPointF(11, y), QPointF(21, y));
  painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
  painter.drawLine(QPointF(15, 22), QPointF(21, 22));
  painter.end();
  return QIcon(picture);
}

}  // namespace platform
