// The live session's lines of conf.ini: KISS_HOST and KISS_PORT, the TNC
// last connected to, and LOG_PATH, the recording folder. Read with the same
// line rules as the other keys (comments, any case, the last line wins);
// the window writes the TNC back after every connect. KISS_RETRY_MAX_S is
// the longest pause between attempts to reach a TNC, the window's and
// corvane-cli's.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output_file.h"

namespace corvane {

struct LiveSettings {
  std::string kissHost = "localhost";
  int kissPort = 8001;
  std::string logPath;  // a folder ending in "/", or empty for the snapshot folder
  int kissRetryMaxS = 5;  // 1 to 3600
};

// Applies one line; a KISS_PORT outside 1 to 65535 or a KISS_RETRY_MAX_S
// outside 1 to 3600 is ignored.
void ApplyLiveSettingsLine(LiveSettings& settings, std::string_view line);
LiveSettings ReadLiveSettings(const std::string& path);
// The files in order, a later line winning (conf.ini beside the program, then the user's).
LiveSettings ReadLiveSettings(const std::vector<std::string>& paths);

}  // namespace corvane
