// The numbers of the JSON lines: the shortest digits that read back as the
// same double, laid out as std::to_chars lays them out. A record holds 103
// of them, so they are most of an export's time: whole numbers are written
// from their integer digits, the others from the digits of Dragonbox (in
// libfmt), about three times as fast as std::to_chars.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <string_view>

#include "decimal_digits.h"
#include "jsonl_export.h"

namespace corvane {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void PutPair(char* at, std::uint32_t twoDigits) { std::memcpy(at, kDigitPairs + twoDigits * 2, 2); }

// The decimal digits of x, written backwards from `end`: eight at a time
// from one word of them, then the first few in pairs.
void PutDigitsBefore(char* end, std::uint64_t x) {
  while (x >= 100'000'000) {
    const std::uint64_t eight = EightDigits(static_cast<std::uint32_t>(x % 100'000'000)) + kDigitCharacters;
    x /= 100'000'000;
    end -= 8;
    std::memcpy(end, &eight, sizeof eight);
  }
  auto rest = static_cast<std::uint32_t>(x);
  while (rest >= 100) {
    end -= 2;
    PutPair(end, rest % 100);
    rest /= 100;
  }
  if (rest >= 10) PutPair(end - 2, rest);
  else end[-1] = static_cast<char>('0' + rest);
}

char* PutLiteral(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutZeros(char* out, int count) {
  std::memset(out, '0', static_cast<std::size_t>(count));
  return out + count;
}

// digits * 10^exponent (digits without trailing zeros; with exponent >= 0 a
// whole number below 2^53, so that the digits are exact) in the shorter of
// printf's forms "%f" and "%e", "%f" when both are as long: the choice
// std::to_chars makes for its shortest text.
char* PutDecimal(char* out, std::uint64_t digits, int exponent) {
  const int count = DecimalDigits(digits);
  const int scientific = count - 1 + exponent;  // d.ddd * 10^scientific
  const int absScientific = scientific < 0 ? -scientific : scientific;
  const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (absScientific >= 100 ? 3 : 2);
  const int fixedLength = exponent >= 0 ? count + exponent : scientific >= 0 ? count + 1 : count + 1 - scientific;
  if (fixedLength <= exponentLength) {
    if (exponent >= 0) {  // digits and zeros
      PutDigitsBefore(out + count, digits);
      return PutZeros(out + count, exponent);
    }
    if (scientific >= 0) {  // digits with the point among them
      const int whole = scientific + 1;
      PutDigitsBefore(out + count + 1, digits);
      for (int i = 0; i < whole; ++i) out[i] = out[i + 1];  // a few characters: no call
      out[whole] = '.';
      return out + count + 1;
    }
    out = PutZeros(PutLiteral(out, "0."), -scientific - 1);  // "0.00ddd"
    PutDigitsBefore(out + count, digits);
    return out + count;
  }
  PutDigitsBefore(out + count + (count > 1 ? 1 : 0), digits);
  if (count > 1) {  // the point after the first digit
    out[0] = out[1];
    out[1] = '.';
  }
  out += count + (count > 1 ? 1 : 0);
  out = PutLiteral(out, scientific < 0 ? "e-" : "e+");
  const int width = absScientific >= 100 ? 3 : 2;
  PutDigitsBefore(out + width, static_cast<std::uint64_t>(absScientific));
  if (absScientific < 10) out[0] = '0';
  return out + width;
}

// Whole numbers below 10^15 are most of a record's values (counts, raw
// readings, unused slots): their digits come without a search. Null for
// the others.
char* PutWholeNumber(char* out, double value) {
  if (!(std::fabs(value) < 1e15)) return nullptr;
  const auto whole = static_cast<std::int64_t>(value);
  if (static_cast<double>(whole) != value) return nullptr;
  if (std::signbit(value)) *out++ = '-';  // -0 too, as to_chars writes it
  std::uint64_t magnitude = whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
  if (magnitude == 0) return PutLiteral(out, "0");
  int exponent = 0;
  for (; magnitude % 10 == 0; magnitude /= 10) ++exponent;
  return PutDecimal(out, magnitude, exponent);
}

}  // namespace

char* PutJsonNumber(char* out, double value) {
  if (!std::isfinite(value)) return PutLiteral(out, "null");
  if (char* const end = PutWholeNumber(out, value)) return end;
  // Dragonbox gives the shortest digits that read back as the value, the
  // nearest of them to it, as std::to_chars chooses them; its interface
  // lies in libfmt's detail namespace, which libfmt exports for its own use.
  const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(value));
  std::uint64_t digits = decimal.significand;
  int exponent = decimal.exponent;
  for (; digits % 10 == 0; digits /= 10) ++exponent;
  // Whole numbers from 10^15 on: where to_chars writes them in full, it
  // writes their exact digits, not the shortest ones and zeros.
  if (exponent >= 0) return std::to_chars(out, out + kJsonNumberRoom, value).ptr;
  if (std::signbit(value)) *out++ = '-';
  return PutDecimal(out, digits, exponent);
}

}  // namespace corvane
