// Remembering a choice in conf.ini: one key's line is replaced, every other
// line (comments included) stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output_file.h"

namespace corvane {

// Writes `key`=`value` into the settings file at `path` (made with its
// folder when missing):
// earlier lines of the key, in any case, are dropped and the new line goes
// at the end, with the file's own line ends (CR LF when it has them).
WriteResult SetSettingsKey(const std::string& path, std::string_view key, std::string_view value);
// The same for several keys (upper-case names) at once, in the order given.
WriteResult SetSettingsKeys(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace corvane
