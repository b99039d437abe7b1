// What the window remembers for the user between runs, apart from the
// program's choices in conf.ini: the window's size and place, the folder
// each kind of saved file went to last, and the network check items. It
// lives in window.ini beside the user's conf.ini.
#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace corvane::ui {

std::unique_ptr<QSettings> UserWindowSettings();

// Where a save dialog for `kind` of file starts: `fileName` in the folder
// last used for that kind while it still exists, else in the working folder.
QString SaveStartPath(const QSettings& settings, const QString& kind, const QString& fileName);
// Remembers the folder of `savedPath` for the next save of `kind`.
void RememberSaveFolder(QSettings& settings, const QString& kind, const QString& savedPath);

}  // namespace corvane::ui
