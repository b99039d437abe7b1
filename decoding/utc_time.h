// UTC times as milliseconds since 1970-01-01 00:00:00 and the texts they are
// written and read as: the time records of frames that come with a time of
// their own (gr-satellites' KISS time stamps, frame exports) and the date
// and time inside a pointing record's time stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The range a KISS command-9 frame of 8 bytes must fall in to be read as a
// binary time stamp: from 1990-01-01 up to, not including, 2100-01-01.
inline constexpr std::int64_t kFirstStampMs = 631152000000;
inline constexpr std::int64_t kEndStampMs = 4102444800000;

// " YYYY-MM-DD HH:MM:SS.mmm UTC" (28 characters, proleptic Gregorian
// calendar): the same place of date and time as a pointing record's cut
// time stamp, so labels and charts read it alike. Years 0 to 9999.
std::string UtcRecordText(std::int64_t unixMs);

// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS", optionally followed by a
// fraction of a second (digits after ".") and "Z" or "+00:00", the whole
// text; nothing when it is not that or names no real date and time.
std::optional<std::int64_t> ParseUtc(std::string_view text);

// The first "YYYY-MM-DD HH:MM:SS[.fff]" inside a time stamp text, as
// milliseconds; nothing when the text holds none.
std::optional<std::int64_t> FindUtc(std::string_view text);

// A record's whole time stamp, " YYYY-MM-DD HH:MM:SS.mmm UTC": blanks, the
// date and time (fraction of a second optional, up to three digits read,
// more ignored), blanks and "UTC", as milliseconds for the chart's time
// axis; nothing for an empty, malformed or impossible time stamp.
std::optional<std::int64_t> ParseUtcMilliseconds(std::string_view utc);

}  // namespace corvane
