#include "pointing_text.h"

#include <cstdio>

#include "synth_random.h"

namespace corvane::logsynth {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's
// algorithms: eras of 400 years starting on March 1st).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

// Floor division, so that times before 1970 still split into day and time.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Formatted from the rounded integer, so no platform's float printing is involved.
std::string TwoDecimals(double value) {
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
