#include "frame_differences.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace corvane::frame_differences {

namespace {

// The mask's bytes are its words' bytes, least significant first.
std::uint64_t LoadWord(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

std::array<std::uint8_t, 16> MaskAsBytes(const UnitMask& mask) {
  std::array<std::uint8_t, 16> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(mask.bits[i / 8] >> (8 * (i % 8)));
  return bytes;
}

UnitMask MaskOfBytes(const std::uint8_t* at, std::size_t count) {
  UnitMask mask;
  for (std::size_t i = 0; i < count; ++i) mask.bits[i / 8] |= std::uint64_t{at[i]} << (8 * (i % 8));
  return mask;
}

// Bits set, without counting on a popcount instruction (baseline x86-64 has
// none, and the library call would be slower than this).
int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

std::uint32_t LoadUnit(const std::uint8_t* at) {
  std::uint32_t unit;
  std::memcpy(&unit, at, sizeof unit);
  return unit;
}

// Calls `visit(unit, place)` for every differing unit below `units`, in
// order; place counts them from 0.
template <class Visit>
void ForEachDiffering(UnitMask mask, std::size_t units, Visit&& visit) {
  std::size_t place = 0;
  for (std::size_t word = 0; word < mask.bits.size(); ++word) {
    std::uint64_t bits = mask.bits[word];
    if (64 * word + 64 > units) bits &= units <= 64 * word ? 0 : (std::uint64_t{1} << (units - 64 * word)) - 1;
    for (; bits != 0; bits &= bits - 1) visit(64 * word + static_cast<std::size_t>(std::countr_zero(bits)), place++);
  }
}

bool Differs(const UnitMask& mask, std::size_t unit) { return (mask.bits[unit / 64] >> (unit % 64) & 1) != 0; }

}  // namespace

UnitMask Compare(FrameBytes frame, const std::uint8_t* reference) {
  UnitMask mask;
  const std::uint8_t* bytes = frame.data();
  const std::size_t whole = frame.size() / kUnitBytes;  // units of 4 bytes
  std::size_t unit = 0;
#ifdef __SSE2__
  // Four units a step; 64 is a multiple of 4, so a step's bits stay in one word.
  for (; unit + 4 <= whole; unit += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + kUnitBytes * unit));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + kUnitBytes * unit));
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
    mask.bits[unit / 64] |= static_cast<std::uint64_t>(~same & 0xF) << (unit % 64);
  }
#endif
  for (; unit < whole; ++unit)
    if (LoadUnit(bytes + kUnitBytes * unit) != LoadUnit(reference + kUnitBytes * unit))
      mask.bits[unit / 64] |= std::uint64_t{1} << (unit % 64);
  const std::size_t tail = frame.size() % kUnitBytes;
  if (tail != 0 && std::memcmp(bytes + kUnitBytes * whole, reference + kUnitBytes * whole, tail) != 0)
    mask.bits[whole / 64] |= std::uint64_t{1} << (whole % 64);
  mask.count = static_cast<std::size_t>(CountBits(mask.bits[0]) + CountBits(mask.bits[1]));
  return mask;
}

std::size_t EncodedBytes(const UnitMask& mask, std::size_t size) {
  const std::size_t tail = size % kUnitBytes;
  const bool shortLast = tail != 0 && Differs(mask, size / kUnitBytes);
  return MaskBytes(size) + kUnitBytes * mask.count - (shortLast ? kUnitBytes - tail : 0);
}

void Encode(FrameBytes frame, const UnitMask& mask, std::uint8_t* out) {
  const std::size_t size = frame.size();
  const std::array<std::uint8_t, 16> maskBytes = MaskAsBytes(mask);
  std::memcpy(out, maskBytes.data(), MaskBytes(size));
  std::uint8_t* units = out + MaskBytes(size);
  const std::size_t whole = size / kUnitBytes;
  ForEachDiffering(mask, whole, [&](std::size_t unit, std::size_t place) {
    std::memcpy(units + kUnitBytes * place, frame.data() + kUnitBytes * unit, kUnitBytes);
  });
  const std::size_t tail = size % kUnitBytes;
  if (tail != 0 && Differs(mask, whole))
    std::memcpy(units + kUnitBytes * (mask.count - 1), frame.data() + kUnitBytes * whole, tail);
}

void Rebuild(const std::uint8_t* reference, const std::uint8_t* encoded, std::size_t size, std::uint8_t* out) {
  if (size == 0) return;
  std::memcpy(out, reference, size);
  const UnitMask mask = MaskOfBytes(encoded, MaskBytes(size));
  const std::uint8_t* units = encoded + MaskBytes(size);
  const std::size_t whole = size / kUnitBytes;
  std::size_t copied = 0;
  ForEachDiffering(mask, whole, [&](std::size_t unit, std::size_t place) {
    std::memcpy(out + kUnitBytes * unit, units + kUnitBytes * place, kUnitBytes);
    copied = place + 1;
  });
  const std::size_t tail = size % kUnitBytes;
  if (tail != 0 && Differs(mask, whole)) std::memcpy(out + kUnitBytes * whole, units + kUnitBytes * copied, tail);
}

FieldUnits::FieldUnits(int position, int width) {
  const auto first = static_cast<std::size_t>(std::max(position, 1) - 1);
  const std::size_t last = first + static_cast<std::size_t>(std::max(width, 1)) - 1;
  firstUnit_ = first / kUnitBytes;
  const std::size_t lastUnit = last / kUnitBytes;
  spans_ = lastUnit != firstUnit_;
  // The word of mask bytes that ends with the last unit's byte, or the first
  // word: both lie inside a mask of 8 bytes or more.
  windowByte_ = lastUnit / 8 > 7 ? lastUnit / 8 - 7 : 0;
  headBits_ = windowByte_ == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * windowByte_)) - 1;
  firstBit_ = static_cast<int>(firstUnit_ - 8 * windowByte_);
  belowFirst_ = (std::uint64_t{1} << firstBit_) - 1;
  constexpr std::size_t kLeastWordMask = kUnitBytes * 8 * 7 + 1;  // MaskBytes is 8 from here
  leastSize_ = std::max(kUnitBytes * (lastUnit + 1), kLeastWordMask);
  gatheredPosition_ = static_cast<int>(first - kUnitBytes * firstUnit_) + 1;
}

void FieldUnits::Gather(const std::uint8_t* reference, const std::uint8_t* encoded, std::size_t size,
                        std::array<std::uint8_t, 2 * kUnitBytes>& out) const {
  const std::uint64_t window = LoadWord(encoded + windowByte_);
  const int before = CountBits(LoadWord(encoded) & headBits_) + CountBits(window & belowFirst_);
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
