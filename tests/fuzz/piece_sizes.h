// Piece sizes for feeding a fuzz input in pieces, from a hash of the input:
// any change of the input splits it differently, and 0 (an empty read) is
// among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::fuzz {

class PieceSizes {
 public:
  explicit PieceSizes(std::span<const std::uint8_t> input) {
    for (const std::uint8_t byte : input) state_ = (state_ ^ byte) * 0x100000001B3ull;
  }
  std::size_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    switch (z % 4) {
      case 0: return 0;
      case 1: return 1 + (z >> 8) % 3;
      case 2: return 1 + (z >> 8) % 64;
      default: return 1 + (z >> 8) % 1100;
    }
  }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

}  // namespace corvane::fuzz
