/*
 * Reads conf.ini settings. Each file's text is split into lines and each line into an upper-cased
 * key and a trimmed value; known keys overwrite fields of a Settings handed on from one file to
 * the next, so a later file wins key by key. Also finds the running program's folder and the
 * user's configuration path.
 */
#include "settings_file.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "field_helpers.h"
#include "small_text_file.h"

namespace corvane {

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

SettingsLine SplitSettingsLine(std::string_view line) {
  // The CR is removed before the comment and "=" checks, so a value never ends with a CR.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF files
  if (line.empty() || line.front() == '#') return {};
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return {UpperAscii(TrimBlanks(line.substr(0, equals))), TrimBlanks(line.substr(equals + 1))};
}

void ApplySettingsLine(Settings& settings, std::string_view line) {
  const auto [key, value] = SplitSettingsLine(line);
  if (key == "IMAGE_PATH") {
    settings.imagePath = std::string(value);
    settings.imagePathSet = true;
    // "/tmp/shots" becomes "/tmp/shots/"; an empty value leaves imagePath empty but still marks it
    // as set. Unknown keys are ignored.
    if (!value.empty() && value.back() != '/') settings.imagePath += '/';
  } else if (key == "SCREENSHOT") {
    // Only "YES", in any case, turns it on; "1" or "true" turn it off.
    settings.snapshotButton = UpperAscii(value) == "YES";
  } else if (key == "MERGE_DUPLICATES") {
    settings.mergeDuplicates = UpperAscii(value) == "YES";
  } else if (key == "INFLUX_URL") {
    settings.influxUrl = std::string(value);
  }
}

void ForEachSettingsLine(std::string_view text, const std::function<void(std::string_view)>& take) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    // "a\n\nb" gives "a", "" and "b", and the empty line is ignored later; a final "\n" adds no
    // empty line, because the loop ends once the text is used up.
    const std::size_t end = text.find('\n');
    take(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

Settings ReadSettingsFile(const std::string& path, Settings defaults, std::vector<std::string>* problems) {
  const SmallTextFile file = ReadSmallTextFile(path);
  // A missing file is silent; any other failure is reported only when problems is given, and its
  // empty text changes nothing.
  if (!file.reason.empty() && !file.missing && problems) problems->push_back(path + ": " + file.reason);
  ForEachSettingsLine(file.text, [&](std::string_view line) { ApplySettingsLine(defaults, line); });
  return defaults;
}

std::string UserSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/corvane/conf.ini";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.config/corvane/conf.ini";
}

std::vector<std::string> SettingsFilePaths(const std::string& programFolder) {
  std::vector<std::string> paths{programFolder + "conf.ini"};
  if (std::string user = UserSettingsPath(); !user.empty()) paths.push_back(std::move(user));
  return paths;
}

std::string RunningProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  // "/opt/corvane/bin/corvane" gives "/opt/corvane/bin/"; with no "/", rfind's npos plus 1 is 0
  // and the result is empty.
  return program.substr(0, program.rfind('/') + 1);
}

Settings ReadSettingsFiles(const std::vector<std::string>& paths, Settings defaults,
                           std::vector<std::string>* problems) {
  // The settings pass through each file in order, so a later file overrides an earlier one only
  // for the keys it names.
  for (const std::string& path : paths) defaults = ReadSettingsFile(path, std::move(defaults), problems);
  return defaults;
}

}  // namespace corvane
