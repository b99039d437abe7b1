#include "live_settings.h"

#include <charconv>
#include <fstream>

namespace corvane {

namespace {

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The key in upper case and the value of a "KEY = value" line; an empty key
// for blank lines, comments and lines without "=".
std::pair<std::string, std::string_view> SplitLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF files
  if (line.empty() || line.front() == '#') return {};
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string key(TrimSpaces(line.substr(0, equals)));
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return {key, TrimSpaces(line.substr(equals + 1))};
}

}  // namespace

void ApplyLiveSettingsLine(LiveSettings& settings, std::string_view line) {
  const auto [key, value] = SplitLine(line);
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
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) ApplyLiveSettingsLine(settings, line);
  return settings;
}

WriteResult UpdateSettingsFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<std::string> kept;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::string key = SplitLine(line).first;
    bool replaced = false;
    for (const auto& value : values) replaced = replaced || (!key.empty() && key == value.first);
    if (!replaced) kept.push_back(line);
  }
  return WriteFileAtomically(path, [&](std::ostream& out) {
    for (const std::string& line : kept) out << line << '\n';
    for (const auto& [key, value] : values) out << key << '=' << value << '\n';
  });
}

}  // namespace corvane
