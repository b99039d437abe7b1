#include "common/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "common/local_path.h"
#include "settings_file.h"

namespace corvane::ui {

namespace {

QString FolderKey(const QString& kind) { return QStringLiteral("lastFolder/") + kind; }

}  // namespace

// Beside the user's conf.ini, found anew at every call: the folder follows
// XDG_CONFIG_HOME as it is now, not as it was at the first call.
std::unique_ptr<QSettings> UserWindowSettings() {
  const QString conf = FromLocalPath(UserSettingsPath());
  return std::make_unique<QSettings>(QFileInfo(conf).path() + QStringLiteral("/window.ini"), QSettings::IniFormat);
}

QString SaveStartPath(const QSettings& settings, const QString& kind, const QString& fileName) {
  const QString folder = settings.value(FolderKey(kind)).toString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return fileName;
  return QDir(folder).filePath(fileName);
}

void RememberSaveFolder(QSettings& settings, const QString& kind, const QString& savedPath) {
  settings.setValue(FolderKey(kind), QFileInfo(savedPath).absolutePath());
  settings.sync();
}

}  // namespace corvane::ui
