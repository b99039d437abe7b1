// What the window takes from the settings files at start-up, and where
// snapshots go when the files name no folder.
#pragma once

#include <QString>

namespace corvane::ui {

struct ProgramSettings {
  QString imagePath;  // a folder ending in "/", or empty for the working folder
  bool snapshotButton = true;
  QString note;  // for the status line when snapshots go elsewhere than the files say
  bool mergeDuplicates = false;  // "Merge Duplicate Frames"
  QString influxUrl{};  // INFLUX_URL, for "Send to InfluxDB"; empty when unset
};

// Reads conf.ini in `programFolder` and then the user's conf.ini. Without
// IMAGE_PATH snapshots go to the program's folder, as long as it can be
// written: an installed program's folder cannot, and then they go to the
// user's pictures folder, which the note names.
ProgramSettings ReadProgramSettings(const QString& programFolder);

// Where a choice made in the window is remembered: conf.ini beside the
// program, as long as its folder can be written and the user has no conf.ini
// of their own (whose keys would win); the user's conf.ini otherwise.
QString ChoicesSettingsPath(const QString& programFolder);

// The user's pictures folder, ending in "/"; empty when there is none.
QString UserPicturesFolder();

// Makes the user's pictures folder when `folder` is it and it is missing,
// as a new account may not have one yet. Other folders are left alone: a
// missing IMAGE_PATH folder is reported when a snapshot fails.
void MakeIfPicturesFolder(const QString& folder);

}  // namespace corvane::ui
