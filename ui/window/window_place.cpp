#include "window/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace corvane::ui {

namespace {

constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kMaximisedKey = "window/maximised";

qint64 Overlap(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : qint64{common.width()} * common.height();
}

}  // namespace

void SaveWindowPlace(QSettings& settings, const QWidget& window) {
  settings.setValue(kGeometryKey, window.normalGeometry());
  settings.setValue(kMaximisedKey, window.isMaximized());
  settings.sync();
}

std::optional<QRect> PlaceOnScreens(const QRect& saved, const QList<QRect>& areas) {
  if (!saved.isValid()) return std::nullopt;
  const auto best = std::max_element(areas.begin(), areas.end(),
                                     [&](const QRect& a, const QRect& b) { return Overlap(saved, a) < Overlap(saved, b); });
  if (best == areas.end() || Overlap(saved, *best) == 0) return std::nullopt;
  // Top-left on the screen first: the title bar stays within reach.
  QRect place = saved;
  place.moveLeft(std::max(best->left(), std::min(place.left(), best->right() + 1 - place.width())));
  place.moveTop(std::max(best->top(), std::min(place.top(), best->bottom() + 1 - place.height())));
  return place;
}

bool RestoreWindowPlace(const QSettings& settings, QWidget& window) {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  const std::optional<QRect> place = PlaceOnScreens(settings.value(kGeometryKey).toRect(), areas);
  if (!place) return false;
  window.setGeometry(*place);
  if (settings.value(kMaximisedKey).toBool()) window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

}  // namespace corvane::ui
