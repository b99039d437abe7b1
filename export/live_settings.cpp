#include "live_settings.h"

#include <charconv>

#include "settings_file.h"
#include "small_text_file.h"

namespace corvane {

void ApplyLiveSettingsLine(LiveSettings& settings, std::string_view line) {
  const auto [key, value] = SplitSettingsLine(line);
  if (key == "KISS_HOST") {
    if (!value.empty()) settings.kissHost = std::string(value);
  } else if (key == "KISS_PORT") {
    int port = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (ec == std::errc{} && end == value.data() + value.size() && port >= 1 && port <= 65535) settings.kissPort = port;
  } else if (key == "LOG_PATH") {
    settings.logPath = std::string(value);
    if (!value.empty() && value.back() != '/') settings.logPath += '/';
  }
}

LiveSettings ReadLiveSettings(const std::string& path) {
  LiveSettings settings;
  ForEachSettingsLine(ReadSmallTextFile(path).text, [&](std::string_view line) { ApplyLiveSettingsLine(settings, line); });
  return settings;
}

}  // namespace corvane
