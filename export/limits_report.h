// The limits report: one line per value out of limits, as CSV in the form of
// the CSV export (every field followed by ";", lines ended by CR LF, the
// caller's decimal separator): record number, time stamp, channel, value,
// the limit crossed and its value.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "channel_limits.h"
#include "records.h"

namespace corvane {

// The report's header line, its CR LF included.
std::string_view LimitsReportHeader();
// The report's lines of one record: a line per value out of limits, by
// channel index. Values and limits are written with up to 15 significant
// digits, so that a value just beyond its limit does not read as equal to
// it; a NaN value crossed "NAN" and its limit field is empty.
void AppendLimitsReportLines(std::string& text, const TelemetryRecord& record, std::int64_t number,
                             const LimitSet& limits, char decimalSeparator);

}  // namespace corvane
