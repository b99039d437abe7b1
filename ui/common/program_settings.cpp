/*
 * Reads the settings files with the program folder as the default image path. When no file set one
 * and that folder cannot be written, it falls back to the user's pictures folder. It also picks
 * the conf.ini that remembers choices.
 */
#include "common/program_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/local_path.h"
#include "settings_file.h"

namespace corvane::ui {

ProgramSettings ReadProgramSettings(const QString& programFolder) {
  const QString folder = programFolder + "/";
  // The folder, ending in "/", is the default image path, so files without IMAGE_PATH leave
  // snapshots beside the program.
  const Settings read = ReadSettingsFiles(SettingsFilePaths(LocalPath(folder)), Settings{LocalPath(folder), true});
  ProgramSettings settings{FromLocalPath(read.imagePath), read.snapshotButton, {}, read.mergeDuplicates,
                           QString::fromStdString(read.influxUrl)};
  if (read.imagePathSet || QFileInfo(programFolder).isWritable()) return settings;
  const QString pictures = UserPicturesFolder();
  // Without a pictures folder, the unwritable program folder stays and no note is set.
  if (pictures.isEmpty()) return settings;
  settings.imagePath = pictures;
  settings.note = QStringLiteral("Snapshots go to %1 (%2 cannot be written)").arg(pictures, programFolder);
  return settings;
}

QString ChoicesSettingsPath(const QString& programFolder) {
  const QString user = FromLocalPath(UserSettingsPath());
  if (QFileInfo(programFolder).isWritable() && (user.isEmpty() || !QFileInfo::exists(user)))
    return programFolder + "/conf.ini";
  return user;
}

QString UserPicturesFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // cleanPath drops any trailing slash, so exactly one is appended. MakeIfPicturesFolder relies on
  // this exact form when it compares.
  return pictures.isEmpty() ? QString() : QDir::cleanPath(pictures) + "/";
}

void MakeIfPicturesFolder(const QString& folder) {
  if (!folder.isEmpty() && folder == UserPicturesFolder()) QDir().mkpath(folder);
}

}  // namespace corvane::ui
