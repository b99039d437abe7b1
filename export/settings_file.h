// conf.ini: the folder of the window snapshots and whether the snapshot
// button is shown. The program reads the one beside it and then the user's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct Settings {
  std::string imagePath;  // a folder ending in "/", or empty for the working folder
  bool snapshotButton = true;
  bool imagePathSet = false;  // a file named IMAGE_PATH
  bool mergeDuplicates = false;  // MERGE_DUPLICATES=YES: "Merge Duplicate Frames" is on
  std::string influxUrl{};  // INFLUX_URL: where the window's "Send to InfluxDB" writes
};

// A "KEY = value" line: the key upper-cased and both trimmed of blanks and
// tabs (TrimBlanks); an
// empty key for blank lines, comments ("#") and lines without "=". Only the
// first "=" splits; a CR of a CR LF line end is dropped.
struct SettingsLine {
  std::string key;
  std::string_view value;
};
SettingsLine SplitSettingsLine(std::string_view line);

// ASCII letters upper-cased, for the keys of settings and limits lines.
std::string UpperAscii(std::string_view text);

// Applies one line: blank lines and lines starting with "#" are skipped; the
// key before the first "=" matches in any case; the value keeps its case.
// IMAGE_PATH names a folder (a missing trailing "/" is added); SCREENSHOT
// shows the button for "YES" in any case and hides it for anything else.
void ApplySettingsLine(Settings& settings, std::string_view line);

// Calls `take` with each line of a settings or limits text, a byte order
// mark at its start left out.
void ForEachSettingsLine(std::string_view text, const std::function<void(std::string_view)>& take);

// Reads the file line by line over `defaults`; a missing or unreadable file
// leaves the defaults. Only a regular file is read (see ReadSmallTextFile):
// for one that exists but is not read, "FILE: reason" goes to `problems`.
Settings ReadSettingsFile(const std::string& path, Settings defaults, std::vector<std::string>* problems = nullptr);

// The user's conf.ini: $XDG_CONFIG_HOME/corvane/conf.ini, or
// ~/.config/corvane/conf.ini when XDG_CONFIG_HOME is unset, empty or not an
// absolute path. Empty when HOME is needed and unset.
std::string UserSettingsPath();

// The files the program reads, in order: conf.ini in `programFolder` (which
// ends in "/"), then the user's. A later file wins key by key: a key it does
// not name keeps the earlier file's value.
std::vector<std::string> SettingsFilePaths(const std::string& programFolder);
// The folder of the running program, ending in "/"; empty when unknown.
std::string RunningProgramFolder();
Settings ReadSettingsFiles(const std::vector<std::string>& paths, Settings defaults,
                           std::vector<std::string>* problems = nullptr);

}  // namespace corvane
