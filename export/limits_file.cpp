/*
 * Reads limits.ini files into one LimitSet. Each line's name is matched to a channel that holds a
 * value, and its four ';'-separated parts are parsed and checked for order. Good lines are set in
 * file order, and files are read in the order given. Bad lines and unreadable files become
 * LimitsProblem entries and are left out.
 */
#include "limits_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "field_helpers.h"
#include "settings_file.h"
#include "small_text_file.h"

namespace corvane {

namespace {

// The channel a limits line names: one that holds a value, by its name in any case.
const Channel* ChannelNamed(const std::string& upperName) {
  for (const Channel& channel : ChannelTable)
    if (channel.HoldsField() && !channel.name.empty() && UpperAscii(channel.name) == upperName) return &channel;
  return nullptr;
}

// A part of a line: empty for no limit, else a finite number.
std::optional<double> ParsePart(std::string_view part, bool& bad) {
  part = TrimBlanks(part);
  if (part.empty()) return std::nullopt;
  // from_chars takes no leading '+', so one is dropped here; a lone "+" then parses nothing and is
  // bad.
  if (part.front() == '+') part.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars also reads infinity and NaN texts, which isfinite turns away; the value is returned
  // even when bad, so callers look at bad first.
  bad = ec != std::errc{} || end != part.data() + part.size() || !std::isfinite(value);
  return value;
}

// The limits of one line's value, or the reason it is bad.
std::optional<ChannelLimits> ParseLimits(std::string_view value, std::string& reason) {
  std::array<double, 4> parts{NAN, NAN, NAN, NAN};
  std::size_t count = 0;
  // Every part is parsed, even past the fourth, so a bad number is reported before a wrong count;
  // count ends as the number of separators.
  for (std::size_t start = 0;; ++count) {
    const std::size_t end = value.find(';', start);
    const std::string_view part = value.substr(start, end == std::string_view::npos ? end : end - start);
    bool bad = false;
    const std::optional<double> number = ParsePart(part, bad);
    if (bad) {
      // Built in steps: GCC 12 warns wrongly about "literal" + string.
      reason.assign(1, '"').append(TrimBlanks(part)).append("\" is not a number");
      return std::nullopt;
    }
    if (count < parts.size() && number) parts[count] = *number;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // An empty value is one empty part and reports "has 1".
  if (count + 1 != parts.size()) {
    reason = "needs four parts LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED, has " + std::to_string(count + 1);
    return std::nullopt;
  }
  // Set limits must not decrease from LOW_RED to HIGH_RED.
  double previous = -INFINITY;
  for (const double limit : parts) {
    // Empty parts are skipped in the order check: "1;2;;5" passes, "3;;2;" fails because 2 < 3,
    // and equal limits pass.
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
  // Counted for every line handed over, blank and comment lines included, so reported numbers
  // match the file.
  int lineNumber = 0;
  ForEachSettingsLine(text, [&](std::string_view line) {
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);  // CR LF files
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.front() == '#') return;
    const auto [name, value] = SplitSettingsLine(content);
    if (content.find('=') == std::string_view::npos) {
      problems.push_back({file, lineNumber, "not a line NAME=LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED"});
      return;
    }
    const Channel* channel = ChannelNamed(name);
    if (channel == nullptr) {
      // The name is reported as written, trimmed and in its own case.
      const std::string_view given = TrimBlanks(content.substr(0, content.find('=')));
      std::string reason = "no channel is named \"";
      problems.push_back({file, lineNumber, reason.append(given).append(1, '"')});
      return;
    }
    std::string reason;
    if (const std::optional<ChannelLimits> read = ParseLimits(value, reason))
      limits.Set(channel->index, *read);
    else
      problems.push_back({file, lineNumber, std::string(channel->name) + ": " + reason});
  });
}

LimitsRead ReadLimitsFiles(const std::vector<std::string>& paths) {
  LimitsRead read;
  for (const std::string& path : paths) {
    const SmallTextFile file = ReadSmallTextFile(path);
    if (file.missing) continue;
    if (!file.reason.empty()) {
      read.problems.push_back({path, 0, file.reason});
      continue;
    }
    read.filesRead.push_back(path);
    ParseLimitsText(file.text, path, read.limits, read.problems);
  }
  return read;
}

std::string UserLimitsPath() {
  std::string path = UserSettingsPath();
  const std::size_t slash = path.rfind('/');
  // The folder part keeps its trailing '/'; a path without any '/' gives empty, which
  // LimitsFilePaths leaves out.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + "limits.ini";
}

std::vector<std::string> LimitsFilePaths(const std::string& programFolder) {
  std::vector<std::string> paths{programFolder + "limits.ini"};
  if (std::string user = UserLimitsPath(); !user.empty()) paths.push_back(std::move(user));
  return paths;
}

}  // namespace corvane
