/*
 * Measures the width a line edit or label leaves for text, and shrinks a font one pixel size at a
 * time until a text fits.
 */
#include "common/text_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace corvane::ui {

namespace {
// QLineEdit keeps this many pixels free inside its contents on either side.
constexpr int kLineEditMargin = 2;
}  // namespace

int TextRoom(const QLineEdit& box) {
  QStyleOptionFrame option;
  option.initFrom(&box);
  option.rect = box.rect();
  option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
  const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
  const QMargins margins = box.textMargins();
  return contents.width() - margins.left() - margins.right() - 2 * kLineEditMargin;
}

int TextRoom(const QLabel& label) {
  // A negative indent counts as none here.
  return label.contentsRect().width() - 2 * label.margin() - std::max(label.indent(), 0);
}

bool Fits(const QFont& font, const QString& text, int room) {
  return QFontMetrics(font).horizontalAdvance(text) <= room;
}

QFont FittedFont(const QFont& base, const QString& text, int room) {
  if (Fits(base, text, room)) return base;
  QFont font = base;
  // Starts one pixel below the base's actual pixel size, which QFontInfo gives even for a font set
  // in points. If nothing fits, the font ends at kSmallestFittedPixels. If the base is already at
  // or below that size, the base comes back unchanged.
  for (int pixels = QFontInfo(base).pixelSize() - 1; pixels >= kSmallestFittedPixels; --pixels) {
    font.setPixelSize(pixels);
    if (Fits(font, text, room)) break;
  }
  return font;
}

}  // namespace corvane::ui
