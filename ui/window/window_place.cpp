/*
 * Saves the window's normal geometry and maximised flag to settings, and restores them onto the
 * screens present now. Restoring collects each screen's available area and grows the saved
 * rectangle by the likely frame. It then picks the screen with the largest overlap, fits the
 * framed rectangle there with FitInside and takes the frame off again.
 */
#include "window/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "common/screen_placement.h"

namespace corvane::ui {

namespace {

constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kMaximisedKey = "window/maximised";

qint64 Overlap(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  // Computed in qint64 so that width times height cannot overflow int.
  return common.isEmpty() ? 0 : qint64{common.width()} * common.height();
}

}  // namespace

void SaveWindowPlace(QSettings& settings, const QWidget& window) {
  // normalGeometry keeps the restored size of a maximised window, not the size of the screen.
  settings.setValue(kGeometryKey, window.normalGeometry());
  settings.setValue(kMaximisedKey, window.isMaximized());
  // Written out now rather than when the settings object is destroyed.
  settings.sync();
}

std::optional<QRect> PlaceOnScreens(const QRect& saved, const QList<QRect>& areas, const QMargins& frame) {
  // A missing key reads as a null rectangle, which is invalid and gives no place.
  if (!saved.isValid()) return std::nullopt;
  const QRect framed = saved.marginsAdded(frame);
  // On equal overlaps max_element keeps the first, so the earlier screen wins.
  const auto best = std::max_element(areas.begin(), areas.end(),
                                     [&](const QRect& a, const QRect& b) { return Overlap(framed, a) < Overlap(framed, b); });
  // No screens, or a rectangle off every screen, gives no place.
  if (best == areas.end() || Overlap(framed, *best) == 0) return std::nullopt;
  return FitInside(framed, *best).marginsRemoved(frame);
}

QMargins LikelyFrame(const QWidget& window) {
  // Only a top margin, the style's title bar height; the sides and bottom are taken as 0.
  return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0, 0};
}

bool RestoreWindowPlace(const QSettings& settings, QWidget& window) {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  const std::optional<QRect> place = PlaceOnScreens(settings.value(kGeometryKey).toRect(), areas, LikelyFrame(window));
  if (!place) return false;
  window.setGeometry(*place);
  // Maximised after setGeometry, so the restored place becomes the normal geometry that
  // un-maximising returns to.
  if (settings.value(kMaximisedKey).toBool()) window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

}  // namespace corvane::ui
