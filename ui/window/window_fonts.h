// The window's fonts: the families it was drawn with where they exist, else
// the nearest sans-serif or fixed-pitch font at the same size.
#pragma once

#include <QFont>

namespace corvane::ui {

// MS Sans Serif 8.25 pt: every control whose font is not named otherwise.
QFont DefaultFont();
QFont BoldFont(double points = 8.25);
QFont SansFont(double points);
// Arial 8.25 pt.
QFont ArialFont();
// The channel grid's names and values: a narrow sans-serif, so that the
// widest values fit boxes that were drawn for a narrow 8-point font.
QFont GridNameFont();
QFont GridValueFont();

}  // namespace corvane::ui
