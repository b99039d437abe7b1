/*
 * Converts between milliseconds since 1970 and date-time texts. DateTimeAt checks the fixed
 * 19-character layout and real calendar ranges and gives whole-second milliseconds through
 * DaysFromCivil, and Fraction adds a truncated fraction of a second. The three public readers
 * differ only in what may surround that core: ParseUtc wants the whole text with an optional zone,
 * FindUtc takes the first match anywhere, and ParseUtcMilliseconds wants the blanks and "UTC" of a
 * record's time stamp. UtcRecordText goes the other way through CivilFromDays.
 */
#include "utc_time.h"

#include <cstdio>

#include "civil_date.h"

namespace corvane {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Gregorian leap rule: 2024 and 2000 are leap years, 1900 is not. Callers pass a month from 1 to
  // 12, because kDays is indexed by month - 1.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits at `at`; -1 when one is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // A field running past the end gives -1, so a short text is never read beyond its size.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD HH:MM:SS" (or with "T" for the blank) at the start of text:
// the milliseconds of a real date and time, -1 otherwise (a time of whole
// seconds is never -1 ms).
std::int64_t DateTimeAt(std::string_view text, bool anySeparator) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return -1;
  if (!(text[10] == ' ' || (anySeparator && text[10] == 'T'))) return -1;
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  // The month range is tested before DaysInMonth so kDays is indexed only with 1 to 12. For
  // example, 2023-02-29 fails because February 2023 has 28 days.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return -1;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return -1;
  // 1000LL keeps the product in 64 bits. For example, 1970-01-02 00:00:01 gives 1 * 86400000 +
  // 1000 = 86401000.
  return DaysFromCivil(year, month, day) * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL;
}

// The milliseconds of ".ddd..." at `at` (truncated), and how many characters it took.
std::size_t Fraction(std::string_view text, std::size_t at, std::int64_t& ms) {
  ms = 0;
  if (at >= text.size() || text[at] != '.') return 0;
  std::size_t i = at + 1;
  int scale = 100;
  // Scale runs 100, 10, 1, then 0, so digits after the third are consumed but add nothing: ".1239"
  // gives 123 ms and takes 5 characters.
  for (; i < text.size() && IsDigit(text[i]); ++i, scale /= 10)
    if (scale > 0) ms += (text[i] - '0') * scale;
  // A lone "." counts as no fraction and stays in the text, where the zone or "UTC" check then
  // rejects it.
  return i == at + 1 ? 0 : i - at;
}

}  // namespace

std::string UtcRecordText(std::int64_t unixMs) {
  // Floor division keeps msOfDay within 0 to 86399999 for negative times. For example, -1 ms gives
  // day -1 and 23:59:59.999.
  const std::int64_t days = unixMs >= 0 ? unixMs / kMsPerDay : -((-unixMs + kMsPerDay - 1) / kMsPerDay);
  const std::int64_t msOfDay = unixMs - days * kMsPerDay;
  const auto [year, month, day] = CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, " %04lld-%02d-%02d %02lld:%02lld:%02lld.%03lld UTC", static_cast<long long>(year),
                month, day, static_cast<long long>(msOfDay / 3600000), static_cast<long long>(msOfDay / 60000 % 60),
                static_cast<long long>(msOfDay / 1000 % 60), static_cast<long long>(msOfDay % 1000));
  return text;
}

std::optional<std::int64_t> ParseUtc(std::string_view text) {
  const std::int64_t whole = DateTimeAt(text, true);
  if (whole == -1) return std::nullopt;
  std::int64_t ms = 0;
  std::size_t at = 19 + Fraction(text, 19, ms);
  const std::string_view zone = text.substr(at);
  // Any other offset or trailing text makes the whole parse fail.
  if (!(zone.empty() || zone == "Z" || zone == "+00:00")) return std::nullopt;
  return whole + ms;
}

std::optional<std::int64_t> FindUtc(std::string_view text) {
  // Only starts that leave room for all 19 characters are tried, and a start that is not a digit
  // is skipped at once.
  for (std::size_t at = 0; at + 19 <= text.size(); ++at) {
    if (!IsDigit(text[at])) continue;
    // Only the blank-separated form is found inside a longer text.
    const std::int64_t whole = DateTimeAt(text.substr(at), false);
    if (whole == -1) continue;
    std::int64_t ms = 0;
    Fraction(text, at + 19, ms);
    return whole + ms;
  }
  return std::nullopt;
}

std::optional<std::int64_t> ParseUtcMilliseconds(std::string_view utc) {
  std::size_t at = 0;
  while (at < utc.size() && utc[at] == ' ') ++at;
  const std::int64_t whole = DateTimeAt(utc.substr(at), false);
  if (whole == -1) return std::nullopt;
  at += 19;
  std::int64_t ms = 0;
  at += Fraction(utc, at, ms);
  while (at < utc.size() && utc[at] == ' ') ++at;
  // A tail shorter than three characters compares unequal and fails. Text after "UTC" is not
  // checked.
  if (utc.substr(at, 3) != "UTC") return std::nullopt;
  return whole + ms;
}

}  // namespace corvane
