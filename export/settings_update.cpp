#include "settings_update.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace corvane {

namespace {

bool IsLineOfKey(std::string_view line, std::string_view key) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || (!line.empty() && line.front() == '#')) return false;
  std::string_view name = line.substr(0, equals);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != key[i]) return false;
  }
  return true;
}

}  // namespace

WriteResult SetSettingsKey(const std::string& path, std::string_view key, std::string_view value) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream old;
  old << in.rdbuf();
  const std::string text = old.str();
  const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::vector<std::string_view> kept;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsLineOfKey(line, key)) kept.push_back(line);
    start = end + 1;
  }
  return WriteFileAtomically(path, [&](std::ostream& out) {
    for (const std::string_view line : kept) out << line << lineEnd;
    out << key << '=' << value << lineEnd;
  });
}

}  // namespace corvane
