/*
 * Turns an --influx URL into an InfluxTarget. It splits the URL into scheme, authority and path,
 * moves a user name out of the authority, and matches the last path segments against
 * .../db/DATABASE or .../org/ORG/bucket/BUCKET to build an InfluxDB 1.x or 2.x write URL. The
 * password or token comes from the environment or the secrets file. Any text left in `error` makes
 * the result empty, and gzip is chosen only for hosts not on this machine.
 */
#include "influx/influx_target.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "small_text_file.h"
#include "percent_encoding.h"

namespace corvane {

namespace {

std::vector<std::string> PathSegments(std::string_view path) {
  std::vector<std::string> segments;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    // Doubled and trailing slashes give no segment: "/p//db/x/" yields p, db and x.
    if (!segment.empty()) segments.emplace_back(segment);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// Names in a query are sent percent-encoded, as they are in a URL's path.
std::string QueryValue(std::string_view text) { return PercentEncoded(text, "%"); }

// The secret `key` from the environment variable or the secrets file; empty
// when neither has it. `error` tells an unsafe or unreadable file.
std::string Secret(const char* variable, std::string_view key, std::string& error) {
  // A variable that is set but empty falls through to the file.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] != '\0') return value;
  const std::string path = InfluxSecretsPath();
  if (path.empty()) return {};
  const SmallTextFile file = ReadPrivateTextFile(path);
  // A missing file means no secret, not an error.
  if (file.missing) return {};
  if (!file.reason.empty()) {
    error = path + ": " + file.reason;
    return {};
  }
  std::string_view text = file.text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first line starting with the key directly followed by "=" wins: "token=abc" gives "abc".
    // "token=" gives an empty value, which the caller treats as missing.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      return std::string(line.substr(key.size() + 1));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

// The host of an authority "HOST[:PORT]" or "[IPV6][:PORT]".
std::string_view Host(std::string_view authority) {
  // The brackets are kept, so "[::1]:8086" yields "[::1]", which OnThisMachine recognises.
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

bool OnThisMachine(std::string_view host) {
  std::string lower(host);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "localhost" || lower == "[::1]") return true;
  // 127.0.0.0/8: four numbers, the first 127.
  if (!lower.starts_with("127.")) return false;
  int dots = 0;
  for (const char c : lower) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return dots == 3;
}

}  // namespace

std::string InfluxSecretsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME is used.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/corvane/influx-secrets";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.config/corvane/influx-secrets";
}

std::optional<InfluxTarget> ResolveInfluxTarget(const std::string& url, std::string& error) {
  const std::size_t schemeEnd = url.find("://");
  const std::string scheme = schemeEnd == std::string::npos ? std::string() : url.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") {
    error = "--influx " + url + ": not an http:// or https:// URL";
    return std::nullopt;
  }
  const std::size_t pathStart = url.find('/', schemeEnd + 3);
  std::string authority = url.substr(schemeEnd + 3, pathStart == std::string::npos ? std::string::npos
                                                                                   : pathStart - schemeEnd - 3);
  const std::string path = pathStart == std::string::npos ? std::string() : url.substr(pathStart);
  InfluxTarget target;
  // The last "@" ends the user part, so a user name may itself hold "@".
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
    target.user = authority.substr(0, at);
    authority.erase(0, at + 1);
    // "user:pass@host" is refused rather than sending a password typed on the command line.
    if (target.user.find(':') != std::string::npos) {
      error = "--influx: a password on the command line is readable by every user; give it in INFLUX_PASSWORD or " +
              InfluxSecretsPath();
      return std::nullopt;
    }
  }
  // The host is taken after the user part has been removed, so "u@localhost:8086" still counts as
  // on this machine.
  target.gzip = !OnThisMachine(Host(authority));
  // A query or fragment has no place: the names are in the path.
  const bool plain = !authority.empty() && path.find_first_of("?#") == std::string::npos;
  const std::vector<std::string> segments = PathSegments(path);
  const std::string base = scheme + "://" + authority;
  const std::size_t n = segments.size();
  if (plain && n >= 2 && segments[n - 2] == "db") {
    std::string prefix;
    for (std::size_t i = 0; i + 2 < n; ++i) prefix += "/" + segments[i];
    target.writeUrl = base + prefix + "/write?db=" + QueryValue(segments[n - 1]) + "&precision=ns";
    target.place = authority + prefix + "/db/" + segments[n - 1];
    if (!target.user.empty()) {
      // A 1.x password is looked up only when a user was given.
      target.password = Secret("INFLUX_PASSWORD", "password", error);
      if (target.password.empty() && error.empty())
        error = "--influx: no password for " + target.user + ": set INFLUX_PASSWORD or put password=… in " +
                InfluxSecretsPath() + " (mode 600)";
    }
  } else if (plain && n >= 4 && segments[n - 4] == "org" && segments[n - 2] == "bucket") {
    std::string prefix;
    for (std::size_t i = 0; i + 4 < n; ++i) prefix += "/" + segments[i];
    // For example, ".../org/ops/bucket/sat" gives
    // ".../api/v2/write?org=ops&bucket=sat&precision=ns".
    target.writeUrl = base + prefix + "/api/v2/write?org=" + QueryValue(segments[n - 3]) +
                      "&bucket=" + QueryValue(segments[n - 1]) + "&precision=ns";
    target.place = authority + prefix + "/org/" + segments[n - 3] + "/bucket/" + segments[n - 1];
    // A 2.x target always needs a token.
    target.token = Secret("INFLUX_TOKEN", "token", error);
    if (target.token.empty() && error.empty())
      error = "--influx: no token: set INFLUX_TOKEN or put token=… in " + InfluxSecretsPath() + " (mode 600)";
  }
  // A reason already set by Secret, such as an unreadable file, is kept rather than replaced with
  // the format message.
  if (target.writeUrl.empty() && error.empty())
    error = "--influx " + url + ": not http://HOST:PORT/db/DATABASE (InfluxDB 1.x) nor "
            "http://HOST:PORT/org/ORG/bucket/BUCKET (InfluxDB 2.x)";
  if (!error.empty()) return std::nullopt;
  return target;
}

}  // namespace corvane
