#include "common/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace corvane::ui {

namespace {

QString FolderKey(const QString& kind) { return QStringLiteral("lastFolder/") + kind; }

}  // namespace

std::unique_ptr<QSettings> UserWindowSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("corvane"),
                                     QStringLiteral("window"));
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
