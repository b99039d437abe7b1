// The time stamps of the pointing records, " YYYY-MM-DD HH:MM:SS.mmm UTC",
// read as a point in time for the chart's time axis.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

// Milliseconds since 1970-01-01 00:00 UTC of a time stamp: blanks, the date
// and time (fraction of a second optional, up to three digits read, more
// ignored), blanks and "UTC". Nothing for an empty, malformed or impossible
// time stamp (month 13, 31 June, hour 24).
std::optional<std::int64_t> ParseUtcMilliseconds(std::string_view utc);

}  // namespace corvane
