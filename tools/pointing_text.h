// Pointing records as the ground station's tracking program writes them: a
// time stamp field, azimuth, elevation and illumination, separated by ";".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::logsynth {

// The station clock counts 100 microsecond ticks since 1970-01-01 00:00 UTC.
inline constexpr std::int64_t kTicksPerSecond = 10000;

// "Time: 2026-12-13 01:23:45.678 UTC", as the tracking program writes it. The
// decoder keeps the 25 characters before "UTC" and "UTC" itself:
// " 2026-12-13 01:23:45.678 UTC", whose "01:23" labels the chart.
std::string UtcTimeStamp(std::int64_t ticks);

// "<time stamp>;181.50;12.25;87": angles with two decimals and "." as the
// decimal point, illumination in whole percent.
std::string PointingText(std::string_view timeStamp, double azimuth, double elevation, int illumination);

// Ticks of a calendar date and time (UTC).
std::int64_t TicksOf(int year, int month, int day, int hour, int minute, int second);

}  // namespace corvane::logsynth
