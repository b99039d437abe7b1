#include "window/window_fonts.h"

#include <QStringList>

namespace corvane::ui {

namespace {

QFont FontOf(const QStringList& families, QFont::StyleHint hint, double points) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(hint);
  font.setPointSizeF(points);
  return font;
}

}  // namespace

QFont SansFont(double points) {
  return FontOf({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans", "Helvetica"},
                QFont::SansSerif, points);
}

QFont DefaultFont() { return SansFont(8.25); }

QFont BoldFont(double points) {
  QFont font = SansFont(points);
  font.setBold(true);
  return font;
}

QFont ArialFont() { return FontOf({"Arial", "Liberation Sans", "Nimbus Sans", "Helvetica"}, QFont::SansSerif, 8.25); }

namespace {
QFont NarrowFont(double points) {
  return FontOf({"Arial Narrow", "Liberation Sans Narrow", "DejaVu Sans Condensed", "Nimbus Sans Narrow", "Arial",
                 "Liberation Sans", "Helvetica"},
                QFont::SansSerif, points);
}
}  // namespace

QFont GridNameFont() { return NarrowFont(8.25); }
// A size at which every two-decimal text the grid's channels give, and every
// value of 16 bits, fits its box; only the widest counters are drawn smaller.
QFont GridValueFont() { return NarrowFont(7); }

}  // namespace corvane::ui
