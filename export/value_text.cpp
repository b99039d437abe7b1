#include "value_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "decimal_digits.h"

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

// The hundredths of |value|, rounded with exact ties away from zero, for
// |value| * 100 below 2^53: with value = m * 2^e (m the 53-bit significand)
// the product m * 100 fits 60 bits, and the shift by -e with its remainder
// decides the rounding exactly. Nothing when the value is larger.
std::optional<std::uint64_t> ExactSmallHundredths(double value) {
  constexpr double kLimit = 0x1p53 / 100;
  const double magnitude = std::fabs(value);
  if (!(magnitude < kLimit)) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // Subnormals have no hidden bit and the exponent of the smallest normal.
  const std::uint64_t significand = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
  const int exponent = (biased == 0 ? 1 : biased) - 1075;  // value = significand * 2^exponent
  const std::uint64_t scaled = significand * 100;
  if (exponent >= 0) return scaled << exponent;  // below 2^53 by the limit
  const int shift = -exponent;
  if (shift >= 64) return 0;  // scaled < 2^60 is less than half of 2^shift
  const std::uint64_t whole = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  return rest >= (std::uint64_t{1} << (shift - 1)) ? whole + 1 : whole;
}

// The same from the rounded product |value| * 100, which lies within half
// an ulp (at most 2^-14 below 2^40) of the exact one: unless its fraction
// is near one half, both round to the same integer (near an integer both
// round to it). Near one half, the product's rounding error, which an FMA
// gives exactly, tells on which side of the tie the exact product lies.
// Only values from about 10^10 on take the significand's way.
std::optional<std::uint64_t> SmallHundredths(double value) {
  const double magnitude = std::fabs(value);
  const double product = magnitude * 100;
  if (!(product < 0x1p40)) return ExactSmallHundredths(value);
  const auto truncated = static_cast<std::int64_t>(product);  // the floor: product >= 0
  const double fraction = product - static_cast<double>(truncated);  // exact
  const auto hundredths = static_cast<std::uint64_t>(truncated);
  if (std::fabs(fraction - 0.5) > 0x1p-10) return hundredths + (fraction > 0.5 ? 1 : 0);
  // fraction - 0.5 is exact here, and so is the error: the exact product's
  // fraction is fraction + error, and a tie goes up.
  const double error = std::fma(magnitude, 100.0, -product);
  return hundredths + (fraction - 0.5 >= -error ? 1 : 0);
}

}  // namespace

std::string WholeNumberText(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  const double rounded = std::nearbyint(value);  // the default mode: half to even
  std::string text = IntegerDigits(std::fabs(static_cast<long double>(rounded)));
  if (rounded < 0) text.insert(text.begin(), '-');
  return text;
}

namespace {

// "0.00" of hundredths below 2^53, written backwards from `end`: two
// decimals, the separator, the whole part. Gives the first character.
// Writing a value's text in place, with no call per piece, is what keeps a
// CSV export of millions of records near the speed of reading the log.
char* HundredthsText(char* end, std::uint64_t hundredths, char decimalSeparator) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = end;
  const auto pair = [&p](std::uint64_t twoDigits) {
    p -= 2;
    p[0] = kPairs[twoDigits * 2];
    p[1] = kPairs[twoDigits * 2 + 1];
  };
  pair(hundredths % 100);
  *--p = decimalSeparator;
  std::uint64_t whole = hundredths / 100;
  while (whole >= 100) {
    pair(whole % 100);
    whole /= 100;
  }
  if (whole >= 10) pair(whole);
  else *--p = static_cast<char>('0' + whole);
  return p;
}

// "0.00" of hundredths below 10^8, the most usual values, written forwards
// in two stores (`out` has room for them): the digits' word from the first
// that counts on (at least three are kept, "0.0d"), then the separator and
// the last two digits over its end.
[[gnu::always_inline]] inline char* PutEightDigitHundredths(char* out, std::uint32_t hundredths, char decimalSeparator) {
  const std::uint64_t digits = EightDigits(hundredths);
  const int leadingZeros = std::countr_zero(digits | std::uint64_t{1} << 40) / 8;  // at most 5
  const std::uint64_t text = digits + kDigitCharacters;
  const std::uint64_t counted = text >> (8 * leadingZeros);
  std::memcpy(out, &counted, sizeof counted);
  const std::uint32_t decimals = static_cast<std::uint32_t>(text >> 48) << 8 | static_cast<std::uint8_t>(decimalSeparator);
  char* const separator = out + (6 - leadingZeros);
  std::memcpy(separator, &decimals, sizeof decimals);
  return separator + 3;
}

// "0.00" of hundredths from 10^8 to below 10^10 (32-bit counters, mostly),
// written forwards: the first one or two digits, then the other eight in
// two stores as above.
char* PutTenDigitHundredths(char* out, std::uint64_t hundredths, char decimalSeparator) {
  const auto first = static_cast<std::uint32_t>(hundredths / 100'000'000);  // 1 to 99
  const auto rest = static_cast<std::uint32_t>(hundredths % 100'000'000);
  if (first >= 10) *out++ = static_cast<char>('0' + first / 10);
  *out++ = static_cast<char>('0' + first % 10);
  const std::uint64_t text = EightDigits(rest) + kDigitCharacters;
  std::memcpy(out, &text, sizeof text);
  const std::uint32_t decimals = static_cast<std::uint32_t>(text >> 48) << 8 | static_cast<std::uint8_t>(decimalSeparator);
  std::memcpy(out + 6, &decimals, sizeof decimals);
  return out + 9;
}

}  // namespace

namespace {

// The values the quick way below leaves: near a tie, at least 10^6, or
// not finite. Kept out of line, so that the quick way needs few registers.
[[gnu::noinline]] char* PutOtherSmallTwoDecimals(char* out, double value, char decimalSeparator) {
  const std::optional<std::uint64_t> hundredths = SmallHundredths(value);
  if (!hundredths) return nullptr;
  if (value < 0 && *hundredths != 0) *out++ = '-';
  if (*hundredths < 100'000'000) return PutEightDigitHundredths(out, static_cast<std::uint32_t>(*hundredths), decimalSeparator);
  if (*hundredths < 10'000'000'000) return PutTenDigitHundredths(out, *hundredths, decimalSeparator);
  char* const end = out + std::max(DecimalDigits(*hundredths), 3) + 1;  // at least "0.0d"
  HundredthsText(end, *hundredths, decimalSeparator);
  return end;
}

}  // namespace

// The usual value: below 10^6, and its hundredths' fraction not near one
// half (see SmallHundredths) or its product exact. The product is exact
// when the significand ends in seven zero bits (100 < 2^7), as it does for
// the many channels in steps of 1/16: their ties are settled here too.
char* PutSmallTwoDecimals(char* out, double value, char decimalSeparator) {
  const double product = std::fabs(value) * 100;
  if (product < 100'000'000) {
    const auto truncated = static_cast<std::int32_t>(product);
    const double fraction = product - truncated;
    const bool exact = (std::bit_cast<std::uint64_t>(value) & 0x7F) == 0;
    if (exact || std::fabs(fraction - 0.5) > 0x1p-10) {
      const auto hundredths = static_cast<std::uint32_t>(truncated) + (fraction >= 0.5 ? 1u : 0u);
      if (hundredths < 100'000'000) {
        *out = '-';  // kept when the value is negative and not written "0.00": no branch on the sign
        out += std::signbit(value) && hundredths != 0 ? 1 : 0;
        return PutEightDigitHundredths(out, hundredths, decimalSeparator);
      }
    }
  }
  return PutOtherSmallTwoDecimals(out, value, decimalSeparator);
}

void AppendTwoDecimals(std::string& out, double value, char decimalSeparator) {
  char buffer[kSmallTwoDecimalsRoom];
  if (char* const end = PutSmallTwoDecimals(buffer, value, decimalSeparator)) {
    out.append(buffer, end);
    return;
  }
  if (!std::isfinite(value)) {
    out += NonFiniteText(value);
    return;
  }
  // Large values: x * 100 is exact in a long double, and roundl takes ties
  // away from zero.
  const std::string digits = IntegerDigits(std::roundl(std::fabs(static_cast<long double>(value) * 100.0L)));
  if (value < 0) out += '-';
  out.append(digits, 0, digits.size() - 2);
  out += decimalSeparator;
  out.append(digits, digits.size() - 2, 2);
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
  return ChannelValueText(*channel, record.Values()[static_cast<std::size_t>(channelIndex)], decimalSeparator);
}

std::string ChannelValueText(const Channel& channel, double value, char decimalSeparator) {
  switch (channel.text) {
    case TextForm::Whole: return WholeNumberText(value);
    case TextForm::TwoDecimals: return TwoDecimalsText(value, decimalSeparator);
    case TextForm::General: return GeneralNumberText(value, decimalSeparator);
    case TextForm::None: break;
  }
  return {};
}

}  // namespace corvane
