/*
 * Fits a window's frame into the available area of the main window's screen and places the window
 * there. It resizes the client area so that it fits together with the decoration, measured on the
 * window once it is visible and on the main window before.
 */
#include "common/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace corvane::ui {

namespace {

// The widths of the frame around the client area, side by side.
QMargins Decoration(const QWidget& window) {
  const QRect frame = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

const QScreen* ScreenOf(const QWidget& main) {
  if (const QScreen* screen = main.window()->screen()) return screen;
  return QGuiApplication::primaryScreen();
}

}  // namespace

QRect FitInside(QRect frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  frame.setWidth(std::min(frame.width(), area.width()));
  frame.setHeight(std::min(frame.height(), area.height()));
  // QRect's right is left + width - 1, hence the + 1. After shrinking, the upper bound is never
  // below the lower, so clamp holds. For example, in an area 0..1919, a frame 800 wide at left
  // 1500 moves to 1120.
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
  return frame;
}

void PlaceOnScreenOf(QWidget& window, const QWidget& main) {
  const QScreen* screen = ScreenOf(main);
  if (!screen) return;
  window.ensurePolished();
  if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
  const QMargins decoration = window.isVisible() ? Decoration(window) : Decoration(*main.window());
  QRect frame = window.isVisible() ? window.frameGeometry() : QRect(window.pos(), window.size().grownBy(decoration));
  // A window the user or code has moved keeps its spot.
  if (!window.testAttribute(Qt::WA_Moved)) frame.moveCenter(main.window()->frameGeometry().center());
  const QRect placed = FitInside(frame, screen->availableGeometry());
  const QSize inner = placed.marginsRemoved(decoration).size();
  if (inner != window.size()) window.resize(inner);
  window.move(placed.topLeft());  // a window's position is its frame's
}

}  // namespace corvane::ui
