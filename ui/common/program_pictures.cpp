/*
 * Renders the program's SVG resource into pixmaps. Transparent ones at six square sizes make up
 * the icon, and the about picture gets a solid background.
 */
#include "common/program_pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The resource lives in a static library: it is registered by hand, once,
// outside any namespace.
static void RegisterIconResource() {
  // The static local runs the lambda only on the first call, so Q_INIT_RESOURCE is never repeated.
  static const bool registered = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)registered;
}

namespace corvane::ui {

namespace {

constexpr const char* kIconSvg = ":/icons/org.example.Corvane.svg";
const QColor kSky(20, 40, 90);

QPixmap Rendered(QSize size, const QColor& background) {
  QPixmap pixmap(size);
  pixmap.fill(background);
  QPainter painter(&pixmap);
  RegisterIconResource();
  QSvgRenderer svg{QString(kIconSvg)};
  const int side = std::min(size.width(), size.height());
  // The SVG fills the largest centred square, so a size that is not square leaves background bands
  // on two sides.
  svg.render(&painter, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side));
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (const int side : {16, 32, 48, 64, 128, 256}) icon.addPixmap(Rendered(QSize(side, side), Qt::transparent));
  return icon;
}

QPixmap AboutPicture(QSize size) { return Rendered(size, kSky); }

}  // namespace corvane::ui
