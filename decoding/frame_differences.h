// A frame kept as its differences from a reference frame of the same size.
//
// Data frames of a log agree with one another at most positions: a frame is
// kept as a mask of the 4-byte units where it differs from the reference,
// then those units in order. The mask has a bit for every unit (unit u is bit
// u % 8 of byte u / 8); a last unit shorter than 4 bytes keeps only the
// frame's bytes. Whole 4-byte words are cheap to compare and copy, and a data
// frame then takes about three quarters of its size.
//
// Nothing here reads a byte beyond the frame, the reference or the encoded
// differences: the store's readers run while its writer appends.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byte_readers.h"

namespace corvane::frame_differences {

inline constexpr std::size_t kUnitBytes = 4;

// The mask's bytes are its words' bytes, least significant first.
inline std::uint64_t LoadMaskWord(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Bits set, without counting on a popcount instruction (baseline x86-64 has
// none, and the library call would be slower than this).
constexpr int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

constexpr std::size_t UnitCount(std::size_t size) { return (size + kUnitBytes - 1) / kUnitBytes; }
constexpr std::size_t MaskBytes(std::size_t size) { return (UnitCount(size) + 7) / 8; }

// The units of a frame that differ from its reference.
struct UnitMask {
  std::array<std::uint64_t, 2> bits{};  // unit u is bit u % 64 of bits[u / 64]
  std::size_t count = 0;
};
static_assert(UnitCount(kFrameCapacity) <= 128);

// A frame's differences from its reference before they are stored: the
// mask and the differing units laid end to end.
struct Differences {
  UnitMask mask;
  std::array<std::uint8_t, kFrameCapacity + 64> units;  // room for 16 units past the frame's
  std::size_t unitBytes = 0;
};

// How whole units are compared and rebuilt: portable (x86-64's SSE2 or
// plain C++), or with AVX-512, which moves sixteen units at once. The
// fastest the processor has is used unless a test or benchmark says which.
enum class UnitPath { Portable, Avx512 };
bool Available(UnitPath path);
// The fastest way this processor has, which is used unless told otherwise.
UnitPath FastestUnitPath();
// Not while a store is being written or read.
void UsePath(UnitPath path);

// Compares `frame` with the `frame.size()` bytes at `reference`.
void Compare(FrameBytes frame, const std::uint8_t* reference, Differences& out);
// The bytes Encode writes for a frame of `size` bytes.
std::size_t EncodedBytes(const Differences& differences, std::size_t size);
// Writes the mask and the differing units of a frame of `size` bytes to `out`.
void Encode(const Differences& differences, std::size_t size, std::uint8_t* out);
// Writes the `size` bytes of the frame encoded at `encoded` against
// `reference` to `out`.
void Rebuild(const std::uint8_t* reference, const std::uint8_t* encoded, std::size_t size, std::uint8_t* out);

// One field of an encoded frame read without rebuilding the frame: a chart
// reads one field of millions of records. The units the field covers and
// where their bits lie in the mask are worked out once.
class FieldUnits {
 public:
  // The field of `width` bytes at the one-based `position`.
  FieldUnits(int position, int width);
  // Whether Gather reads the field of a frame of `size` bytes; a frame it
  // does not (the field not all inside it, or a mask shorter than a word) is
  // rebuilt instead.
  bool Gathers(std::size_t size) const { return size >= leastSize_; }
  // The bytes of the units the field covers, into `out`; the field lies at
  // GatheredPosition() there.
  void Gather(const std::uint8_t* reference, const std::uint8_t* encoded, std::size_t size,
              std::array<std::uint8_t, 2 * kUnitBytes>& out) const;
  int GatheredPosition() const { return gatheredPosition_; }
  // The gathered bytes that hold the field's units.
  std::size_t GatheredBytes() const { return spans_ ? 2 * kUnitBytes : kUnitBytes; }

 private:
  std::size_t firstUnit_ = 0;
  bool spans_ = false;             // the field covers the next unit too
  std::size_t windowByte_ = 0;     // the mask is read as a word from here...
  std::uint64_t headBits_ = 0;     // ...and the bits of the bytes before it from a word at its start
  std::uint64_t belowFirst_ = 0;   // the window's bits of the units before the field's first
  int firstBit_ = 0;               // the window's bit of the field's first unit
  std::size_t leastSize_ = 0;
  int gatheredPosition_ = 0;
};

// Inline: a chart reads one field of millions of records.
inline void FieldUnits::Gather(const std::uint8_t* reference, const std::uint8_t* encoded, std::size_t size,
                               std::array<std::uint8_t, 2 * kUnitBytes>& out) const {
  const std::uint64_t window = LoadMaskWord(encoded + windowByte_);
  const int before = CountBits(LoadMaskWord(encoded) & headBits_) + CountBits(window & belowFirst_);
  const std::uint8_t* units = encoded + MaskBytes(size);
  const bool firstDiffers = (window >> firstBit_ & 1) != 0;
  std::memcpy(out.data(), firstDiffers ? units + kUnitBytes * static_cast<std::size_t>(before) : reference + kUnitBytes * firstUnit_,
              kUnitBytes);
  if (!spans_) return;
  const std::size_t place = static_cast<std::size_t>(before) + (firstDiffers ? 1 : 0);
  const bool nextDiffers = (window >> (firstBit_ + 1) & 1) != 0;
  std::memcpy(out.data() + kUnitBytes, nextDiffers ? units + kUnitBytes * place : reference + kUnitBytes * (firstUnit_ + 1),
              kUnitBytes);
}

}  // namespace corvane::frame_differences
