/*
 * Finds the SatNOGS token. A non-empty SATNOGS_TOKEN wins; otherwise the first line of the token
 * file is used. No path or no file means no token and no error.
 */
#include "satnogs/satnogs_token.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "field_helpers.h"
#include "small_text_file.h"

namespace corvane {

std::string SatnogsTokenPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead, as the XDG base directory
  // rules say.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/corvane/satnogs-token";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.config/corvane/satnogs-token";
}

std::string SatnogsTokenHelp() {
  return "set SATNOGS_TOKEN or put the token (from your SatNOGS DB account page) in " + SatnogsTokenPath() +
         " (chmod 600)";
}

SatnogsToken ReadSatnogsToken() {
  if (const char* value = std::getenv("SATNOGS_TOKEN"); value != nullptr && value[0] != '\0')
    return {std::string(TrimBlanks(value)), {}};
  const std::string path = SatnogsTokenPath();
  if (path.empty()) return {};
  const SmallTextFile file = ReadPrivateTextFile(path);
  if (file.missing) return {};
  if (!file.reason.empty()) return {{}, path + ": " + file.reason};
  std::string_view text = file.text;
  // Only the first line counts, trimmed of blanks and of a trailing CR.
  text = TrimBlanks(text.substr(0, text.find('\n')));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.empty()) return {{}, path + ": holds no token"};
  return {std::string(text), {}};
}

}  // namespace corvane
