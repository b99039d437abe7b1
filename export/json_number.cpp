// The numbers of the JSON lines: the shortest digits that read back as the
// same double, laid out as std::to_chars lays them out. A record holds 103
// of them, so they are most of an export's time: whole numbers are written
// from their integer digits, values of a few binary places from their exact
// digits, the others from the digits of Dragonbox (in libfmt), whose texts
// each thread keeps for the values that come back; all about three times
// as fast as std::to_chars.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif
// Dragonbox reads its powers of ten from the full table (10 KB) rather than
// rebuilding them from one in 27: a tenth less time a searched value. This
// is the one file that uses libfmt, so no other one sees another table.
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <string_view>

#include "decimal_digits.h"
#include "jsonl_export.h"

namespace corvane {

namespace {

constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 18> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The `count` (1 to 8) lowest digits of x (below 10^8) at `out`, leading
// zeros included, as one store of eight bytes: the bytes after them are
// overwritten.
void PutWord(char* out, std::uint64_t x, int count) {
  const std::uint64_t eight =
      (EightDigits(static_cast<std::uint32_t>(x)) + kDigitCharacters) >> (8 * (8 - count));
  std::memcpy(out, &eight, sizeof eight);
}

// EightDigits of two numbers below 10^8 at once, in the two halves of an
// SSE2 register (every x86-64 has it): the same steps, lane by lane.
struct DigitWords {
  std::uint64_t high, low;
};
#if defined(__x86_64__)
DigitWords SixteenDigits(std::uint32_t high, std::uint32_t low) {
  const __m128i x = _mm_set_epi64x(low, high);
  // x / 10^4 is x * 3518437209 >> 45 for any 32-bit x.
  const __m128i tenThousands = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi64x(3518437209)), 45);
  const __m128i rest = _mm_sub_epi64(x, _mm_mul_epu32(tenThousands, _mm_set1_epi64x(10000)));
  const __m128i halves = _mm_or_si128(tenThousands, _mm_slli_epi64(rest, 32));
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(halves, _mm_set1_epi16(10486)), 4);
  const __m128i pairs = _mm_or_si128(
      hundreds, _mm_slli_epi32(_mm_sub_epi16(halves, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
  const __m128i tens = _mm_srli_epi16(_mm_mullo_epi16(pairs, _mm_set1_epi16(103)), 10);
  const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)))};
}
#else
DigitWords SixteenDigits(std::uint32_t high, std::uint32_t low) { return {EightDigits(high), EightDigits(low)}; }
#endif

// The same for x below 10^4 and a `count` of 1 to 4, in half the steps:
// the hundreds and the rest in two lanes, then their tens and ones.
void PutFourDigits(char* out, std::uint32_t x, int count) {
  const std::uint32_t hundreds = (x * 10486) >> 20;
  const std::uint32_t pairs = hundreds | (x - 100 * hundreds) << 16;
  const std::uint32_t tens = ((pairs * 103) >> 10) & 0x000F000Fu;
  const std::uint32_t four = ((tens | (pairs - 10 * tens) << 8) + 0x30303030u) >> (8 * (4 - count));
  std::memcpy(out, &four, sizeof four);
}

// The `count` (1 to 17) lowest digits of x at `out`, leading zeros
// included; up to 8 - count bytes after them are overwritten. Digits go
// straight to their place in words: no copy of them is read back, which
// would wait on the stores that made it.
char* PutDigits(char* out, std::uint64_t x, int count) {
  if (count <= 4) {  // digits before a point, exponents
    PutFourDigits(out, static_cast<std::uint32_t>(x), count);
    return out + count;
  }
  if (count > 16) {
    *out++ = static_cast<char>('0' + x / kPowersOfTen[16]);
    x %= kPowersOfTen[16];
    count = 16;
  }
  if (count > 8) {
    const std::uint64_t high = x / 100'000'000;
    const auto [highWord, lowWord] = SixteenDigits(static_cast<std::uint32_t>(high),
                                                   static_cast<std::uint32_t>(x - high * 100'000'000));
    const std::uint64_t highText = (highWord + kDigitCharacters) >> (8 * (16 - count));
    const std::uint64_t lowText = lowWord + kDigitCharacters;
    std::memcpy(out, &highText, sizeof highText);
    std::memcpy(out + count - 8, &lowText, sizeof lowText);
    return out + count;
  }
  PutWord(out, x, count);
  return out + count;
}

char* PutLiteral(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutZeros(char* out, int count) {
  std::memset(out, '0', static_cast<std::size_t>(count));
  return out + count;
}

// The text of each whole number below 1000 as a word: its digits in the
// low bytes and its length in the high one, stored whole (the length byte
// is overwritten by what follows the number).
constexpr auto kSmallWholes = [] {
  std::array<std::uint32_t, 1000> texts{};
  for (std::uint32_t n = 0; n < texts.size(); ++n) {
    const std::uint32_t length = n < 10 ? 1 : n < 100 ? 2 : 3;
    std::uint32_t text = length << 24;
    for (std::uint32_t i = 0, rest = n; i < length; ++i, rest /= 10) text |= ('0' + rest % 10) << (8 * (length - 1 - i));
    texts[n] = text;
  }
  return texts;
}();

// magnitude = digits * 10^exponent (digits without trailing zeros, at most
// 17 of them; with exponent >= 0 a whole number below 10^15, so that the
// digits are exact) in the shorter of printf's forms "%f" and "%e", "%f"
// when both are as long: the choice std::to_chars makes for its shortest
// text. Writes up to 34 bytes at `out` whatever the text's length.
char* PutDecimal(char* out, std::uint64_t digits, int exponent, double magnitude) {
  const int count = DecimalDigits(digits);
  const int scientific = count - 1 + exponent;  // d.ddd * 10^scientific
  const int absScientific = scientific < 0 ? -scientific : scientific;
  const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (absScientific >= 100 ? 3 : 2);
  const int fixedLength = exponent >= 0 ? count + exponent : scientific >= 0 ? count + 1 : count + 1 - scientific;
  if (fixedLength <= exponentLength) {
    if (exponent >= 0) return PutZeros(PutDigits(out, digits, count), exponent);  // digits and zeros
    if (scientific >= 0) {  // digits with the point among them
      // The whole part is the value's: shortest digits of a value below
      // 2^53 never reach the next whole number, which is a double itself.
      const auto whole = static_cast<std::uint64_t>(magnitude);
      if (whole < kSmallWholes.size()) {
        const std::uint32_t text = kSmallWholes[whole];
        std::memcpy(out, &text, sizeof text);
        out += text >> 24;
      } else {
        out = PutDigits(out, whole, scientific + 1);
      }
      *out++ = '.';
      return PutDigits(out, digits - whole * kPowersOfTen[static_cast<std::size_t>(-exponent)], -exponent);
    }
    // "0.ddd" with at most three zeros after the point: with more, the
    // exponent form is shorter.
    std::memcpy(out, "0.000", 5);
    return PutDigits(out + 1 - scientific, digits, count);
  }
  if (count > 1) {  // the point after the first digit
    const std::uint64_t first = digits / kPowersOfTen[static_cast<std::size_t>(count - 1)];
    *out++ = static_cast<char>('0' + first);
    *out++ = '.';
    out = PutDigits(out, digits - first * kPowersOfTen[static_cast<std::size_t>(count - 1)], count - 1);
  } else {
    *out++ = static_cast<char>('0' + digits);
  }
  out = PutLiteral(out, scientific < 0 ? "e-" : "e+");
  return PutDigits(out, static_cast<std::uint64_t>(absScientific), absScientific >= 100 ? 3 : 2);
}

// A double that is m / 2^places with m odd (a raw reading over a power of
// two: 430.60546875 = 110235 / 2^8) has the exact decimal digits
// m * 5^places. When there are at most 15 of them, they are its shortest
// digits: every other decimal of as many digits or fewer is a multiple of
// 10^-places too and lies at least 10^-places from it, more than ten times
// the half step between doubles there.
constexpr int kMostPlaces = 21;  // 5^22 alone has 16 digits
constexpr std::uint64_t kFifteenDigits = 1'000'000'000'000'000;
struct PowerOfFive {
  std::uint64_t power, oddBelow;  // 5^places, and the m with m * 5^places < 10^15
};
constexpr auto kPowersOfFive = [] {
  std::array<PowerOfFive, kMostPlaces + 1> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = {power, (kFifteenDigits - 1) / power + 1};
    power *= 5;
  }
  return powers;
}();

// Dragonbox gives the shortest digits that read back as the value, the
// nearest of them to it, as std::to_chars chooses them; its interface lies in
// libfmt's detail namespace, which libfmt exports for its own use. For a
// magnitude below 10^15 that is not whole.
char* PutSearchedDigits(char* out, double magnitude) {
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  std::uint64_t digits = decimal.significand;
  int exponent = decimal.exponent;
  for (; digits % 10 == 0; digits /= 10) ++exponent;
  return PutDecimal(out, digits, exponent, magnitude);
}

// The search costs several times a copy, and the values a log repeats
// (calibrated readings of a few raw steps, held settings) come back within a
// few records: the texts of recent values are kept, in a slot chosen by the
// value's bits. Each thread has its own, made at its first use: no lock, and
// no memory for threads that never write a JSON number.
struct RecentText {
  std::uint64_t bits = 0;  // no searched value has the bits of +0
  char text[23];  // at most 17 digits, '.', "e-308" (the sign is not kept)
  std::uint8_t length = 0;
};
static_assert(sizeof(RecentText) == 32);
constexpr int kRecentSlotBits = 14;  // 512 KiB a thread: within the second-level cache

RecentText& RecentTextOf(std::uint64_t bits) {
  thread_local std::unique_ptr<RecentText[]> slots;
  if (!slots) slots = std::make_unique<RecentText[]>(std::size_t{1} << kRecentSlotBits);
  // Fibonacci hashing: the high bits of the product depend on all of the
  // value's bits, also the low ones where nearby values differ.
  return slots[(bits * 0x9E3779B97F4A7C15u) >> (64 - kRecentSlotBits)];
}

// The values that take a search, and whole numbers from 10^15 on, at `out`
// after the sign. Apart from PutJsonNumber, which then saves no registers
// for the many values it writes quickly.
[[gnu::noinline]] char* PutOtherNumber(char* out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const double magnitude = std::fabs(value);
  // Whole numbers from 10^15 on: where to_chars writes them in full, it
  // writes their exact digits, not the shortest ones and zeros.
  if (magnitude >= 1e15) return std::to_chars(out - (bits >> 63), out + kJsonNumberRoom, value).ptr;
  // A value read from a single-precision field (its low 29 bits zero) is a
  // measurement that seldom comes back: kept, it would only push out texts
  // that do.
  constexpr std::uint64_t kBelowSingle = (std::uint64_t{1} << 29) - 1;
  if ((bits & kBelowSingle) == 0) return PutSearchedDigits(out, magnitude);
  RecentText& recent = RecentTextOf(bits);
  if (recent.bits == bits) {
    // The whole slot at once: a copy of a fixed size is a few moves.
    std::memcpy(out, recent.text, sizeof recent.text + sizeof recent.length);
    return out + recent.length;
  }
  // Written in place and copied to the slot from there: the copy, which
  // waits for the pieces just stored, holds up nothing after it.
  char* end = PutSearchedDigits(out, magnitude);
  recent.bits = bits;
  recent.length = static_cast<std::uint8_t>(end - out);
  std::memcpy(recent.text, out, sizeof recent.text);
  return end;
}

}  // namespace

// The value's bits are looked at once: whole numbers below 10^15 (counts,
// raw readings, unused slots: most of a record's values) and values of a
// few binary places get their digits without a search.
char* PutJsonNumber(char* out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (bits == 0) {  // unused slots: a quarter of a record's values
    *out = '0';
    return out + 1;
  }
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  if (biased == 0x7FF) return PutLiteral(out, "null");
  *out = '-';  // kept for negative values, -0 too, as to_chars writes it
  out += bits >> 63;
  const double magnitude = std::fabs(value);
  if (biased != 0) {  // not zero nor subnormal
    const std::uint64_t significand = (bits & kFraction) | (kFraction + 1);
    const int zeros = std::countr_zero(significand);
    const std::uint64_t odd = significand >> zeros;
    const int twos = biased - 1075 + zeros;  // magnitude = odd * 2^twos
    if (twos >= 0 && biased < 1023 + 50) {  // a whole number below 2^50
      std::uint64_t whole = odd << twos;
      if (whole < kSmallWholes.size()) {  // most often: flags, counts, raw readings
        const std::uint32_t text = kSmallWholes[whole];
        std::memcpy(out, &text, sizeof text);
        return out + (text >> 24);
      }
      if (whole < 100'000) return PutDigits(out, whole, DecimalDigits(whole));  // never shorter as "de+NN"
      if (whole < kFifteenDigits) {
        int exponent = 0;
        for (; whole % 10 == 0; whole /= 10) ++exponent;
        return PutDecimal(out, whole, exponent, magnitude);
      }
    } else if (twos < 0 && twos >= -kMostPlaces) {
      const PowerOfFive& five = kPowersOfFive[static_cast<std::size_t>(-twos)];
      if (odd < five.oddBelow) return PutDecimal(out, odd * five.power, twos, magnitude);
    }
  } else if (magnitude == 0) {
    return PutLiteral(out, "0");
  }
  return PutOtherNumber(out, value);
}

}  // namespace corvane
