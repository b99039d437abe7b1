/*
 * Builds a LiveSettings value from settings files. Each file's text goes line by line through
 * ApplyLiveSettingsLine, which takes only the four live keys, so a later line or file overwrites
 * an earlier one and the defaults stand for keys never given.
 */
#include "live_settings.h"

#include <charconv>

#include "settings_file.h"
#include "small_text_file.h"

namespace corvane {

namespace {

// The whole of `text` as a whole number within [lowest, highest].
bool ReadWholeNumber(std::string_view text, int lowest, int highest, int& number) {
  int read = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
  // A value with trailing text such as "8001x", or one out of range, leaves `number` and so the
  // earlier setting unchanged.
  if (ec != std::errc{} || end != text.data() + text.size() || read < lowest || read > highest) return false;
  number = read;
  return true;
}

}  // namespace

void ApplyLiveSettingsLine(LiveSettings& settings, std::string_view line) {
  const auto [key, value] = SplitSettingsLine(line);
  if (key == "KISS_HOST") {
    if (!value.empty()) settings.kissHost = std::string(value);
  } else if (key == "KISS_PORT") {
    ReadWholeNumber(value, 1, 65535, settings.kissPort);
  } else if (key == "KISS_RETRY_MAX_S") {
    ReadWholeNumber(value, 1, 3600, settings.kissRetryMaxS);
  } else if (key == "LOG_PATH") {
    settings.logPath = std::string(value);
    // "logs" becomes "logs/", so a file name can be joined to it directly; an empty value clears
    // the folder.
    if (!value.empty() && value.back() != '/') settings.logPath += '/';
  }
}

LiveSettings ReadLiveSettings(const std::string& path) { return ReadLiveSettings(std::vector<std::string>{path}); }

LiveSettings ReadLiveSettings(const std::vector<std::string>& paths) {
  LiveSettings settings;
  for (const std::string& path : paths)
    ForEachSettingsLine(ReadSmallTextFile(path).text, [&](std::string_view line) { ApplyLiveSettingsLine(settings, line); });
  return settings;
}

}  // namespace corvane
