/*
 * Standalone helpers that combine one-based runs of frame bytes into numbers, read single frame
 * bytes plain or signed, and render bytes as printable text, binary or hex digits. They also turn
 * second and minute counts into day times and calendar dates and parse hexadecimal text. No
 * function keeps state.
 */
#include "field_helpers.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "civil_date.h"

namespace corvane {

double BytesToNumber(std::span<const std::uint8_t> bytes, int first, int last, bool isUnsigned,
                     const RangeMessageHandler& onRangeMessage) {
  const auto upper = static_cast<std::int64_t>(bytes.size());  // arrays here start at 1
  if (last <= 0) last = static_cast<int>(upper);
  if (last < first || first < 0) {
    if (onRangeMessage) onRangeMessage(kRangeMessage);
    return -1;
  }
  // A first of 0 passes the check above but gives 0 here, as does a last past the end.
  if (first < 1 || last > upper) return 0;
  const auto at = [&](int i) { return static_cast<double>(bytes[static_cast<std::size_t>(i - 1)]); };
  double value = at(first);
  double weight = 1;
  for (int i = first + 1; i <= last; ++i) {
    weight *= 256;
    const double byte = at(i);
    // Bytes {0x34, 0x12} over 1..2 give 0x34 + 0x12*256 = 4660. Signed {0x00, 0xFF} gives
    // (255-256)*256 = -256. A one-byte run never enters the loop, so it is never signed.
    value += (i == last && !isUnsigned && byte > 127) ? (byte - 256) * weight : byte * weight;
  }
  return value;
}

std::uint8_t ShiftRightOnce(std::uint8_t value) { return static_cast<std::uint8_t>(value >> 1); }

std::string Hex2(std::uint8_t value) {
  return {kUpperHexDigits[value >> 4], kUpperHexDigits[value & 0x0F]};
}

std::int16_t ByteAt(FrameBytes frame, int position) { return FrameByte(frame, position); }

std::int16_t SignedByteAt(FrameBytes frame, int position) {
  // 0xFF reads as -1.
  return static_cast<std::int16_t>(std::bit_cast<std::int8_t>(FrameByte(frame, position)));
}

std::string PrintableText(FrameBytes frame, int start, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = FrameByte(frame, std::int64_t{start} + i);
    text.push_back(byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '.');
  }
  return text;
}

std::string ByteToBinary(std::uint8_t value) {
  std::string text(8, '0');
  for (int bit = 0; bit < 8; ++bit)
    if (value & (1u << bit)) text[static_cast<std::size_t>(7 - bit)] = '1';
  return text;
}

std::string SecondsToDayTime(std::int32_t seconds) {
  const std::int64_t s = seconds;
  // Floor division keeps the time of day non-negative: -1 second gives "-1d 23:59:59".
  const std::int64_t days = (s >= 0 ? s : s - 86399) / 86400;  // floor
  std::int64_t rest = s - 86400 * days;
  const std::int64_t hours = rest / 3600;
  rest -= 3600 * hours;
  const std::int64_t minutes = rest / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%lldd %02lld:%02lld:%02lld", static_cast<long long>(days), static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(rest - 60 * minutes));
  return text;
}

std::optional<std::string> MinutesToDate(double minutes) {
  if (!std::isfinite(minutes)) return std::nullopt;
  const double totalSeconds = std::round(minutes * 60);
  constexpr double kLimit = 1e13;  // far beyond the year 9999 either way
  // This bound also keeps the cast to int64 in range.
  if (std::fabs(totalSeconds) > kLimit) return std::nullopt;
  const auto seconds = static_cast<std::int64_t>(totalSeconds);
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t ofDay = seconds - days * 86400;
  const auto [year, month, day] = CivilFromDays(days);
  // Only years 100 to 9999 fit the four-digit year format.
  if (year < 100 || year > 9999) return std::nullopt;
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02lld:%02lld:%02lld", static_cast<long long>(year), month, day,
                static_cast<long long>(ofDay / 3600), static_cast<long long>(ofDay / 60 % 60),
                static_cast<long long>(ofDay % 60));
  return text;
}

std::int32_t ParseHexNumber(std::string_view text) {
  if (text.size() >= 2 && (text[0] == '0' || text[0] == '&') && (text[1] == 'x' || text[1] == 'X' || text[1] == 'h' || text[1] == 'H')) {
    const bool cPrefix = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const bool basicPrefix = text[0] == '&' && (text[1] == 'h' || text[1] == 'H');
    if (cPrefix || basicPrefix) text.remove_prefix(2);
  }
  std::int64_t value = 0;
  bool any = false;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + digit;
    any = true;
    // Checked after each digit, so the int64 never overflows before the result is refused.
    if (value > INT32_MAX) return 0;
  }
  return any ? static_cast<std::int32_t>(value) : 0;
}

std::string_view TrimBlanks(std::string_view text) {
  // Only spaces and tabs are trimmed; a CR is kept.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace corvane
