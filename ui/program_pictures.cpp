/*
 * Paints one emblem with QPainter, scaled to any rectangle, and wraps it either as the program's
 * 64-pixel icon or as the about box's pixmap at a requested size.
 */
#include "program_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane::ui {

namespace {

// A small spacecraft on its orbit over a ground station's dish.
void PaintEmblem(QPainter& painter, QRectF area, const QColor& sky) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(area, sky);
  // Every length is a multiple of u, one 64th of the shorter side, so a 64 by 64 icon has u = 1
  // and a 128 by 96 area has u = 1.5; the drawing stays centred and in proportion.
  const double u = std::min(area.width(), area.height()) / 64.0;
  const QPointF centre = area.center();
  painter.setPen(QPen(QColor(220, 230, 255), 1.5 * u, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, 26 * u, 14 * u);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 200, 60));
  const QPointF craft = centre + QPointF(18 * u, -10 * u);
  painter.drawRect(QRectF(craft - QPointF(3 * u, 3 * u), QSizeF(6 * u, 6 * u)));
  painter.setBrush(QColor(120, 170, 255));
  painter.drawRect(QRectF(craft - QPointF(11 * u, 2 * u), QSizeF(7 * u, 4 * u)));
  painter.drawRect(QRectF(craft + QPointF(4 * u, -2 * u), QSizeF(7 * u, 4 * u)));
  painter.setBrush(QColor(240, 240, 240));
  QPainterPath dish;
  const QPointF foot = centre + QPointF(-14 * u, 20 * u);
  dish.moveTo(foot + QPointF(-9 * u, -8 * u));
  dish.quadTo(foot + QPointF(0, 4 * u), foot + QPointF(9 * u, -8 * u));
  dish.closeSubpath();
  painter.drawPath(dish);
}

}  // namespace

QIcon ProgramIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  PaintEmblem(painter, QRectF(0, 0, 64, 64), QColor(20, 40, 90));
  return QIcon(pixmap);
}

QPixmap AboutPicture(QSize size) {
  QPixmap pixmap(size);
  QPainter painter(&pixmap);
  // The pixmap is not filled first because the emblem's first step fills the whole area with the
  // sky colour.
  PaintEmblem(painter, QRectF(QPointF(0, 0), size), QColor(20, 40, 90));
  return pixmap;
}

}  // namespace corvane::ui
