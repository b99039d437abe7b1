// Texts that must be read whole in boxes drawn for a narrower font: the
// room a value box or a label leaves for its text, and a font small enough
// for a text to fit that room.
#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;

namespace corvane::ui {

// The smallest size a fitted text is drawn at, in pixels.
inline constexpr int kSmallestFittedPixels = 6;

// The width a single-line box draws its text in: its contents less the
// frame, the text margins and the box's own margin on either side.
int TextRoom(const QLineEdit& box);
// The width a label draws its text in.
int TextRoom(const QLabel& label);

// `base` when `text` fits `room`; otherwise `base` one pixel smaller at a
// time until it fits or reaches kSmallestFittedPixels.
QFont FittedFont(const QFont& base, const QString& text, int room);
bool Fits(const QFont& font, const QString& text, int room);

}  // namespace corvane::ui
