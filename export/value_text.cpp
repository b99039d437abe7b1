#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corvane {

namespace {

// x * 100 of a double needs at most 53 + 7 significand bits, so in a long
// double of 64 bits the product is exact and can be rounded exactly.
static_assert(std::numeric_limits<long double>::digits >= 60, "two-decimal rounding needs an exact x * 100");

const char* NonFiniteText(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Inf" : "-Inf";
}

// The decimal digits of a non-negative whole long double, every one of them.
std::string IntegerDigits(long double whole) {
  char buffer[64];
  if (whole < 0x1p63L) {
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned long long>(whole));
    return std::string(buffer, end);
  }
  std::string digits(5000, '\0');
  const int n = std::snprintf(digits.data(), digits.size(), "%.0Lf", whole);
  digits.resize(static_cast<std::size_t>(n));
  return digits;
}

}  // namespace

std::string WholeNumberText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  const double rounded = std::nearbyint(value);  // the default mode: half to even
  std::string text = IntegerDigits(std::fabs(static_cast<long double>(rounded)));
  if (rounded < 0) text.insert(text.begin(), '-');
  return text;
}

void AppendTwoDecimals(std::string& out, double value, char decimalSeparator) {
  if (!std::isfinite(value)) {
    out += NonFiniteText(value);
    return;
  }
  const long double scaled = std::fabs(static_cast<long double>(value) * 100.0L);
  char buffer[24];
  char* digits = buffer;
  char* end = buffer;
  std::string wide;
  bool zero = false;
  if (scaled < 0x1p63L) {
    // The fraction scaled - whole is exact, so the tie test is too.
    auto hundredths = static_cast<unsigned long long>(scaled);
    if (scaled - static_cast<long double>(hundredths) >= 0.5L) ++hundredths;  // ties away from zero
    zero = hundredths == 0;
    end = std::to_chars(buffer, buffer + sizeof buffer, hundredths).ptr;
  } else {
    wide = IntegerDigits(std::roundl(scaled));
    digits = wide.data();
    end = digits + wide.size();
  }
  if (value < 0 && !zero) out += '-';
  const std::ptrdiff_t length = end - digits;
  if (length < 3) {
    out += '0';
    out += decimalSeparator;
    if (length < 2) out += '0';
    out.append(digits, end);
    return;
  }
  out.append(digits, end - 2);
  out += decimalSeparator;
  out.append(end - 2, end);
}

std::string TwoDecimalsText(double value, char decimalSeparator) {
  std::string text;
  AppendTwoDecimals(text, value, decimalSeparator);
  return text;
}

std::string GeneralNumberText(double value, char decimalSeparator) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return "0";
  // to_chars, unlike printf, does not depend on the process's locale.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, end);
  for (char& c : text) {
    if (c == '.') c = decimalSeparator;
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string GridValueText(const TelemetryRecord& record, int channelIndex, char decimalSeparator) {
  const Channel* channel = FindChannel(channelIndex);
  if (channel == nullptr) return {};
  const double value = record.Values()[static_cast<std::size_t>(channelIndex)];
  switch (channel->text) {
    case TextForm::Whole: return WholeNumberText(value);
    case TextForm::TwoDecimals: return TwoDecimalsText(value, decimalSeparator);
    case TextForm::General: return GeneralNumberText(value, decimalSeparator);
    case TextForm::None: break;
  }
  return {};
}

}  // namespace corvane
