#include "limits_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

#include "settings_file.h"
#include "system_reason.h"

namespace corvane {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The channel a limits line names: one that holds a value, by its name in any case.
const Channel* ChannelNamed(const std::string& upperName) {
  for (const Channel& channel : ChannelTable)
    if (channel.HoldsField() && !channel.name.empty() && UpperAscii(channel.name) == upperName) return &channel;
  return nullptr;
}

// A part of a line: empty for no limit, else a finite number.
std::optional<double> ParsePart(std::string_view part, bool& bad) {
  part = Trimmed(part);
  if (part.empty()) return std::nullopt;
  if (part.front() == '+') part.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  bad = ec != std::errc{} || end != part.data() + part.size() || !std::isfinite(value);
  return value;
}

// The limits of one line's value, or the reason it is bad.
std::optional<ChannelLimits> ParseLimits(std::string_view value, std::string& reason) {
  std::array<double, 4> parts{NAN, NAN, NAN, NAN};
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t end = value.find(';', start);
    const std::string_view part = value.substr(start, end == std::string_view::npos ? end : end - start);
    bool bad = false;
    const std::optional<double> number = ParsePart(part, bad);
    if (bad) {
      // Built in steps: GCC 12 warns wrongly about "literal" + string.
      reason.assign(1, '"').append(Trimmed(part)).append("\" is not a number");
      return std::nullopt;
    }
    if (count < parts.size() && number) parts[count] = *number;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (count + 1 != parts.size()) {
    reason = "needs four parts LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED, has " + std::to_string(count + 1);
    return std::nullopt;
  }
  // Set limits must not decrease from LOW_RED to HIGH_RED.
  double previous = -INFINITY;
  for (const double limit : parts) {
    if (std::isnan(limit)) continue;
    if (limit < previous) {
      reason = "limits out of order: LOW_RED <= LOW_YELLOW <= HIGH_YELLOW <= HIGH_RED";
      return std::nullopt;
    }
    previous = limit;
  }
  return ChannelLimits{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

std::string LimitsProblem::Text() const {
  return line > 0 ? file + ':' + std::to_string(line) + ": " + reason : file + ": " + reason;
}

void ParseLimitsText(std::string_view text, const std::string& file, LimitSet& limits,
                     std::vector<LimitsProblem>& problems) {
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    const auto [name, value] = SplitSettingsLine(content);
    if (content.find('=') == std::string_view::npos) {
      problems.push_back({file, lineNumber, "not a line NAME=LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED"});
      continue;
    }
    const Channel* channel = ChannelNamed(name);
    if (channel == nullptr) {
      const std::string_view given = Trimmed(content.substr(0, content.find('=')));
      std::string reason = "no channel is named \"";
      problems.push_back({file, lineNumber, reason.append(given).append(1, '"')});
      continue;
    }
    std::string reason;
    if (const std::optional<ChannelLimits> read = ParseLimits(value, reason))
      limits.Set(channel->index, *read);
    else
      problems.push_back({file, lineNumber, std::string(channel->name) + ": " + reason});
  }
}

LimitsRead ReadLimitsFiles(const std::vector<std::string>& paths) {
  LimitsRead read;
  for (const std::string& path : paths) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in) {
      read.problems.push_back({path, 0, "cannot be read: " + SystemReason(errno)});
      continue;
    }
    read.filesRead.push_back(path);
    ParseLimitsText(text.str(), path, read.limits, read.problems);
  }
  return read;
}

std::string UserLimitsPath() {
  std::string path = UserSettingsPath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + "limits.ini";
}

std::vector<std::string> LimitsFilePaths(const std::string& programFolder) {
  std::vector<std::string> paths{programFolder + "limits.ini"};
  if (std::string user = UserLimitsPath(); !user.empty()) paths.push_back(std::move(user));
  return paths;
}

}  // namespace corvane
