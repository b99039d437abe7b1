/*
 * Turns station-clock ticks into calendar text and builds pointing records. Ticks are split by
 * floor division into whole seconds and a remainder, the seconds into days and second of the day,
 * and the days into a date through CivilFromDays. TicksOf goes the other way through
 * DaysFromCivil. Angles are printed from integer hundredths, so the text does not depend on
 * floating-point formatting.
 */
#include "pointing_text.h"

#include <cstdio>

#include "civil_date.h"
#include "synth_random.h"

namespace corvane::logsynth {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Floor division, so that times before 1970 still split into day and time.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Formatted from the rounded integer, so no platform's float printing is involved.
std::string TwoDecimals(double value) {
  // Example: 181.5 gives 18150 hundredths and prints "181.50". The sign is taken from the rounded
  // value, so a value that rounds to 0 prints without one.
  const std::int64_t hundredths = RoundToInt(value * 100);
  const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", hundredths < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                static_cast<long long>(magnitude % 100));
  return text;
}

}  // namespace

std::int64_t TicksOf(int year, int month, int day, int hour, int minute, int second) {
  const std::int64_t seconds = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return seconds * kTicksPerSecond;
}

std::string UtcTimeStamp(std::int64_t ticks) {
  const std::int64_t seconds = FloorDiv(ticks, kTicksPerSecond);
  const std::int64_t fraction = ticks - seconds * kTicksPerSecond;
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  char text[96];
  std::snprintf(text, sizeof text, "Time: %04lld-%02d-%02d %02lld:%02lld:%02lld.%03lld UTC", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(secondOfDay / 3600),
                static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60),
                static_cast<long long>(fraction / 10));
  return text;
}

std::string PointingText(std::string_view timeStamp, double azimuth, double elevation, int illumination) {
  std::string text(timeStamp);
  text += ';';
  text += TwoDecimals(azimuth);
  text += ';';
  text += TwoDecimals(elevation);
  text += ';';
  text += std::to_string(illumination);
  return text;
}

}  // namespace corvane::logsynth
