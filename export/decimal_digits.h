// Decimal digits of integers without a division per digit, for the export
// writers' numbers (millions of them an export).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace corvane {

// The number of decimal digits of x, without a loop: bit_width * log10(2)
// is the count or one more.
inline int DecimalDigits(std::uint64_t x) {
  static constexpr auto kPowers = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  const int guess = (std::bit_width(x | 1) * 1233) >> 12;
  return guess + 1 - (x < kPowers[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// The eight decimal digits of x below 10^8 (leading zeros included) as the
// bytes of a word, the first digit in the byte lowest in memory; add
// kDigitCharacters for their characters. The halves of four digits, their
// pairs and their digits are split in the lanes of the one word
// (x * 10486 >> 20 is x / 100 below 10^4, and x * 103 >> 10 is x / 10
// below 100).
inline std::uint64_t EightDigits(std::uint32_t x) {
  static_assert(std::endian::native == std::endian::little, "the first digit is the lowest byte");
  const std::uint64_t halves = (x / 10000) | std::uint64_t{x % 10000} << 32;
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;
  const std::uint64_t pairs = hundreds | (halves - 100 * hundreds) << 16;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
  return tens | (pairs - 10 * tens) << 8;
}
inline constexpr std::uint64_t kDigitCharacters = 0x3030303030303030u;

}  // namespace corvane
