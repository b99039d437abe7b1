// The limits of corvane-cli's --limits-report: the file --limits names, or
// limits.ini beside the program and then the user's.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "channel_limits.h"

namespace corvane {

// The limits read, their bad lines told on `err` (the rest applies); none
// when the file named cannot be read or no limits file exists, said on `err`.
std::optional<LimitSet> ReadCliLimits(const std::optional<std::string>& file, std::ostream& err);

}  // namespace corvane
