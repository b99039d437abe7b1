#include "utc_time.h"

namespace corvane {

namespace {

// Reads `digits` decimal digits at `at`, moving past them.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += digits;
  return value;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::int64_t> ParseUtcMilliseconds(std::string_view utc) {
  std::size_t at = 0;
  while (at < utc.size() && utc[at] == ' ') ++at;
  const auto year = Digits(utc, at, 4);
  if (!year || !Expect(utc, at, '-')) return std::nullopt;
  const auto month = Digits(utc, at, 2);
  if (!month || !Expect(utc, at, '-')) return std::nullopt;
  const auto day = Digits(utc, at, 2);
  if (!day || !Expect(utc, at, ' ')) return std::nullopt;
  const auto hour = Digits(utc, at, 2);
  if (!hour || !Expect(utc, at, ':')) return std::nullopt;
  const auto minute = Digits(utc, at, 2);
  if (!minute || !Expect(utc, at, ':')) return std::nullopt;
  const auto second = Digits(utc, at, 2);
  if (!second) return std::nullopt;
  int millis = 0;
  if (Expect(utc, at, '.')) {
    int scale = 100;
    std::size_t digits = 0;
    for (; at < utc.size() && utc[at] >= '0' && utc[at] <= '9'; ++at, ++digits) {
      millis += (utc[at] - '0') * scale;
      scale /= 10;
    }
    if (digits == 0) return std::nullopt;
  }
  while (at < utc.size() && utc[at] == ' ') ++at;
  if (utc.substr(at, 3) != "UTC") return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 59)
    return std::nullopt;
  const std::int64_t seconds = DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
  return seconds * 1000 + millis;
}

}  // namespace corvane
