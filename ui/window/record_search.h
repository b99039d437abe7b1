// "Go to Record": which record a typed text names. The text is a record
// number, or a UTC time; a time names the first record whose time stamp is
// at or after it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "records.h"

namespace corvane::ui {

// A point in time as a number that orders like the time: year, month, day,
// hours, minutes, seconds and milliseconds in that order of weight.
using TimeKey = std::int64_t;

// The first "YYYY-MM-DD HH:MM[:SS[.fff]]" in `text` (a record's time
// stamp, "UTC" and what follows it ignored).
std::optional<TimeKey> TimeKeyIn(std::string_view text);

struct RecordTarget {
  std::int64_t position = 0;  // 0 when `error` says why there is none
  QString error;
};

// Records 1..count are searched. A time without a date ("18:47",
// "18:47:22.5") is taken on the day of record `shown`, or of the first
// record with a time stamp.
RecordTarget FindRecord(const Records& records, std::int64_t count, const QString& text, std::int64_t shown);

}  // namespace corvane::ui
