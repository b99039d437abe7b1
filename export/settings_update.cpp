#include "settings_update.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "settings_file.h"
#include "small_text_file.h"

namespace corvane {

WriteResult SetSettingsKey(const std::string& path, std::string_view key, std::string_view value) {
  return SetSettingsKeys(path, {{std::string(key), std::string(value)}});
}

WriteResult SetSettingsKeys(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
  // A file in the way that is not a settings file (a FIFO, a folder) is
  // refused rather than replaced.
  const SmallTextFile old = ReadSmallTextFile(path);
  if (!old.reason.empty() && !old.missing) return {false, old.reason, false};
  const std::string& text = old.text;
  const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::vector<std::string_view> kept;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string lineKey = SplitSettingsLine(line).key;
    const bool replaced = !lineKey.empty() && std::any_of(values.begin(), values.end(),
                                                           [&](const auto& value) { return value.first == lineKey; });
    if (!replaced) kept.push_back(line);
    start = end + 1;
  }
  // The user's configuration folder may not exist yet; a folder that cannot
  // be made shows as the write's own failure.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return WriteFileAtomically(path, [&](std::ostream& out) {
    for (const std::string_view line : kept) out << line << lineEnd;
    for (const auto& [key, value] : values) out << key << '=' << value << lineEnd;
  });
}

}  // namespace corvane
