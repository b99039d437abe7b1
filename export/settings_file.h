// conf.ini beside the program: the folder of the window snapshots and whether
// the snapshot button is shown.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

struct Settings {
  std::string imagePath;  // a folder ending in "/", or empty for the working folder
  bool snapshotButton = true;
  bool mergeDuplicates = false;  // MERGE_DUPLICATES=YES: "Merge Duplicate Frames" is on
};

// Applies one line: blank lines and lines starting with "#" are skipped; the
// key before the first "=" matches in any case; the value keeps its case.
// IMAGE_PATH names a folder (a missing trailing "/" is added); SCREENSHOT
// shows the button for "YES" in any case and hides it for anything else.
void ApplySettingsLine(Settings& settings, std::string_view line);

// Reads the file line by line over `defaults`; a missing or unreadable file
// leaves the defaults.
Settings ReadSettingsFile(const std::string& path, Settings defaults);

}  // namespace corvane
