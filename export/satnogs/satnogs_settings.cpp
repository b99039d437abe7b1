/*
 * Parses the SatNOGS keys of settings files into SatnogsSettings. Each line is split into a key
 * and a value; known keys are checked and stored, other keys are ignored, and a bad value adds a
 * "FILE:LINE" problem. Files are applied in the order given, so a later line overrides an earlier
 * one.
 */
#include "satnogs/satnogs_settings.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "field_helpers.h"
#include "settings_file.h"
#include "small_text_file.h"

namespace corvane {

bool IsNoradId(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  // A string of zeros only, such as "000", is rejected.
  return text.find_first_not_of('0') != std::string_view::npos;
}

std::optional<double> ParseDegrees(std::string_view text, char positive, char negative, double limit) {
  double sign = 1;
  if (!text.empty()) {
    // The hemisphere letter at the end is matched in either case, so "45.678 s" becomes -45.678.
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    if (last == positive || last == negative) {
      sign = last == negative ? -1 : 1;
      text = TrimBlanks(text.substr(0, text.size() - 1));
      if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;  // "-5S" says it twice
    }
  }
  // A leading plus is removed because std::from_chars does not accept it.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The limit applies to the size of the value, so "91N" and "-91" both fail for latitude.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      std::fabs(value) > limit)
    return std::nullopt;
  return sign * value;
}

void ApplySatnogsSettingsLine(SatnogsSettings& settings, std::string_view line, const std::string& file,
                              std::size_t lineNumber) {
  const auto split = SplitSettingsLine(line);
  const std::string& key = split.key;
  const std::string_view value = split.value;
  const auto problem = [&](const std::string& what) {
    settings.problems.push_back(file + ":" + std::to_string(lineNumber) + ": " + key + " " + what + ", not \"" +
                                std::string(value) + "\"");
  };
  if (key == "SATNOGS_DB_URL") {
    // An empty value restores the public server; trailing slashes are stripped, but a lone "/" is
    // kept.
    settings.dbUrl = value.empty() ? std::string(kPublicDbUrl) : std::string(value);
    while (settings.dbUrl.size() > 1 && settings.dbUrl.back() == '/') settings.dbUrl.pop_back();
  } else if (key == "SIDS_URL") {
    settings.sidsUrl = value.empty() ? std::string(kPublicSidsUrl) : std::string(value);
  } else if (key == "SATNOGS_NORAD_ID") {
    // An invalid ID leaves any earlier one in place.
    if (IsNoradId(value)) settings.noradId = std::string(value);
    else problem("needs a NORAD catalogue number");
  } else if (key == "STATION_CALLSIGN") {
    settings.callsign = std::string(value);
  } else if (key == "STATION_LATITUDE") {
    // A bad value is reported and also clears any position an earlier line had set.
    settings.latitude = ParseDegrees(value, 'N', 'S', 90);
    if (!settings.latitude) problem("needs degrees from -90 (south) to 90 (north)");
  } else if (key == "STATION_LONGITUDE") {
    settings.longitude = ParseDegrees(value, 'E', 'W', 180);
    if (!settings.longitude) problem("needs degrees from -180 (west) to 180 (east)");
  }
}

SatnogsSettings ReadSatnogsSettings(const std::vector<std::string>& paths) {
  SatnogsSettings settings;
  for (const std::string& path : paths) {
    std::size_t lineNumber = 0;
    ForEachSettingsLine(ReadSmallTextFile(path).text, [&](std::string_view line) {
      // Line numbers start again at 1 for each file.
      ApplySatnogsSettingsLine(settings, line, path, ++lineNumber);
    });
  }
  return settings;
}

std::string MissingForwardingKey(const SatnogsSettings& settings) {
  if (settings.callsign.empty()) return "STATION_CALLSIGN";
  if (!settings.latitude) return "STATION_LATITUDE";
  if (!settings.longitude) return "STATION_LONGITUDE";
  if (settings.noradId.empty()) return "SATNOGS_NORAD_ID";
  return {};
}

std::vector<std::string> ProgramSettingsPaths() {
  char path[PATH_MAX];
  // readlink does not end the path with a null, so the length it returns is used; if it fails,
  // only the user's file is read.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    std::string user = UserSettingsPath();
    return user.empty() ? std::vector<std::string>{} : std::vector<std::string>{user};
  }
  const std::string program(path, static_cast<std::size_t>(length));
  // The program's folder is kept together with its trailing "/".
  return SettingsFilePaths(program.substr(0, program.rfind('/') + 1));
}

}  // namespace corvane
