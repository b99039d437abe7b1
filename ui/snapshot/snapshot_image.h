// The snapshot's PNG: at most 256 colours, the window's background transparent.
#pragma once

#include <QImage>

namespace corvane {

// An 8-bit paletted copy of `image` in which `background` is the one fully
// transparent colour. Up to 255 other colours are kept exactly; beyond that
// they are reduced by median cut. No other colour becomes transparent.
QImage PalettedWithTransparentBackground(const QImage& image, QRgb background);

}  // namespace corvane
