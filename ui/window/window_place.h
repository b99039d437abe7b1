// The main window's size and place from one run to the next, kept in the
// user's window settings (common/user_settings.h).
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <optional>

class QSettings;
class QWidget;

namespace corvane::ui {

void SaveWindowPlace(QSettings& settings, const QWidget& window);

// Where a window saved at `saved` (its frame `frame` around it) comes back
// among screens of `areas`: on the screen it overlaps most, moved in and
// shrunk where it is larger; nothing when it lies off every screen.
std::optional<QRect> PlaceOnScreens(const QRect& saved, const QList<QRect>& areas, const QMargins& frame = {});

// The decoration a window manager is likely to add to a window not yet
// shown: a title bar.
QMargins LikelyFrame(const QWidget& window);

// Gives `window` its saved size, place and maximised state when they were
// saved and lie on one of the screens, fitted to that screen; false leaves
// it as it is.
bool RestoreWindowPlace(const QSettings& settings, QWidget& window);

}  // namespace corvane::ui
