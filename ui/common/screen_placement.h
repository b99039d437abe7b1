// Keeping windows on the screen the user works on: every tool window and
// dialog opens fully inside the available area of the screen that holds the
// main window, whatever its size and wherever the main window stands.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace corvane::ui {

// `frame` (a window with its decoration) moved into `area`, shrunk first
// where it is larger; an empty area leaves it as it is.
QRect FitInside(QRect frame, const QRect& area);

// Places the top-level `window` inside the available area of the screen
// holding `main`: where it was moved to when it was, else centred on `main`.
// A window not yet shown has no decoration of its own; `main`'s stands in
// for it. Call it before showing the window.
void PlaceOnScreenOf(QWidget& window, const QWidget& main);

}  // namespace corvane::ui
