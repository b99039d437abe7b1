/*
 * Stores a frame as the 4-byte units where it differs from a reference, and rebuilds it from them.
 * The whole-unit work goes through a pair of function pointers chosen while statics are built: the
 * SSE2 or scalar way, or AVX-512 when the processor has it. Compare fills a Differences with the
 * mask and the differing units packed end to end; a short last unit is handled on its own through
 * the mask bit just past the whole units. Encode writes the mask's first MaskBytes(size) bytes and
 * then the units, and Rebuild reads them back in that order.
 */
#include "frame_differences.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace corvane::frame_differences {

namespace {

// Lays the mask words out least significant byte first, the layout LoadMaskWord reads back.
std::array<std::uint8_t, 16> MaskAsBytes(const UnitMask& mask) {
  std::array<std::uint8_t, 16> bytes;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data(), mask.bits.data(), bytes.size());
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(mask.bits[i / 8] >> (8 * (i % 8)));
  }
  return bytes;
}

// Reads only the `count` bytes the encoded mask has; the rest stay zero, so no bit past the
// frame's units is set.
UnitMask MaskOfBytes(const std::uint8_t* at, std::size_t count) {
  UnitMask mask;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(mask.bits.data(), at, count);
  } else {
    for (std::size_t i = 0; i < count; ++i) mask.bits[i / 8] |= std::uint64_t{at[i]} << (8 * (i % 8));
  }
  return mask;
}

std::uint32_t LoadUnit(const std::uint8_t* at) {
  std::uint32_t unit;
  std::memcpy(&unit, at, sizeof unit);
  return unit;
}

// Calls `visit(unit, place)` for every differing unit below `units`, in
// order; place counts them from 0.
template <class Visit>
void ForEachDiffering(const UnitMask& mask, std::size_t units, Visit&& visit) {
  std::size_t place = 0;
  for (std::size_t word = 0; word < mask.bits.size(); ++word) {
    std::uint64_t bits = mask.bits[word];
    // Drops bits at or above `units`. A word wholly past them becomes 0, and a word straddling
    // them keeps its low units - 64 * word bits: units 70 keeps 6 bits of bits[1]. So a short last
    // unit's bit is never visited.
    if (64 * word + 64 > units) bits &= units <= 64 * word ? 0 : (std::uint64_t{1} << (units - 64 * word)) - 1;
    for (; bits != 0; bits &= bits - 1) visit(64 * word + static_cast<std::size_t>(std::countr_zero(bits)), place++);
  }
}

bool Differs(const UnitMask& mask, std::size_t unit) { return (mask.bits[unit / 64] >> (unit % 64) & 1) != 0; }

// The whole units of a frame compared with its reference, by UnitPath:
// AVX-512's compress and expand instructions move sixteen units at once
// where the portable way visits the differing ones one by one (and costs
// about a fifth of a decode that keeps its records).
struct WholeUnits {
  // Sets the mask's bits of units [0, whole) and lays the differing ones out
  // at `units` (room for 64 bytes past the frame's); the bytes laid out.
  std::size_t (*compare)(const std::uint8_t* bytes, const std::uint8_t* reference, std::size_t whole,
                         std::uint8_t* units, UnitMask& mask);
  // Writes units [0, whole) to `out`; the differing units used.
  std::size_t (*rebuild)(const std::uint8_t* reference, const UnitMask& mask, const std::uint8_t* units,
                         std::size_t whole, std::uint8_t* out);
};

// The bits of the whole units [first, end), end - first <= 64, from bit 0.
std::uint64_t DifferingUnits(const std::uint8_t* bytes, const std::uint8_t* reference, std::size_t first, std::size_t end) {
  std::uint64_t bits = 0;
  std::size_t unit = first;
#ifdef __SSE2__
  for (; unit + 4 <= end; unit += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + kUnitBytes * unit));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + kUnitBytes * unit));
    // Equal lanes compare as all ones, and movemask takes each lane's top bit, so the complement
    // within 0xF marks the differing units of these four.
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)));
    bits |= static_cast<std::uint64_t>(~same & 0xF) << (unit - first);
  }
#endif
  for (; unit < end; ++unit)
    if (LoadUnit(bytes + kUnitBytes * unit) != LoadUnit(reference + kUnitBytes * unit)) bits |= std::uint64_t{1} << (unit - first);
  return bits;
}

std::size_t ComparePortable(const std::uint8_t* bytes, const std::uint8_t* reference, std::size_t whole,
                            std::uint8_t* units, UnitMask& mask) {
  // Assigning both words clears every bit from `whole` up, where Compare may set the short unit's
  // bit; for frames within kFrameCapacity the static_assert on UnitCount keeps each call to 64
  // units.
  mask.bits[0] = DifferingUnits(bytes, reference, 0, std::min<std::size_t>(whole, 64));
  mask.bits[1] = whole > 64 ? DifferingUnits(bytes, reference, 64, whole) : 0;
  std::size_t count = 0;
  ForEachDiffering(mask, whole, [&](std::size_t unit, std::size_t place) {
    std::memcpy(units + kUnitBytes * place, bytes + kUnitBytes * unit, kUnitBytes);
    count = place + 1;
  });
  return kUnitBytes * count;
}

std::size_t RebuildPortable(const std::uint8_t* reference, const UnitMask& mask, const std::uint8_t* units,
                            std::size_t whole, std::uint8_t* out) {
  // Starts from the reference and overwrites only the differing units, taking the packed ones in
  // order.
  std::memcpy(out, reference, kUnitBytes * whole);
  std::size_t count = 0;
  ForEachDiffering(mask, whole, [&](std::size_t unit, std::size_t place) {
    std::memcpy(out + kUnitBytes * unit, units + kUnitBytes * place, kUnitBytes);
    count = place + 1;
  });
  return count;
}

#ifdef __x86_64__
// The lanes of the sixteen units from `unit` on that lie below `whole`.
__mmask16 LanesFrom(std::size_t unit, std::size_t whole) {
  // Sixteen or more units left turn on every lane; otherwise only the low whole - unit lanes are
  // on, so 5 units left gives 0x1F.
  return static_cast<__mmask16>(whole - unit >= 16 ? 0xFFFF : (1u << (whole - unit)) - 1);
}

__attribute__((target("avx512f,popcnt"))) std::size_t CompareAvx512(const std::uint8_t* bytes, const std::uint8_t* reference,
                                                                    std::size_t whole, std::uint8_t* units, UnitMask& mask) {
  std::uint64_t bits[2] = {0, 0};  // in registers: the units' stores may alias the mask
  std::size_t placed = 0;
  for (std::size_t unit = 0; unit < whole; unit += 16) {
    const __mmask16 lanes = LanesFrom(unit, whole);
    // The masked loads touch no lane at or past `whole`, so nothing beyond the frame or the
    // reference is read.
    const __m512i a = _mm512_maskz_loadu_epi32(lanes, bytes + kUnitBytes * unit);
    const __m512i b = _mm512_maskz_loadu_epi32(lanes, reference + kUnitBytes * unit);
    const __mmask16 differs = _mm512_mask_cmpneq_epi32_mask(lanes, a, b);
    // All 64 bytes are stored whatever the count, hence the 64 bytes of room past the frame's in
    // `units`; the next store begins where these differing units end.
    _mm512_storeu_si512(units + placed, _mm512_maskz_compress_epi32(differs, a));
    placed += kUnitBytes * static_cast<std::size_t>(__builtin_popcount(differs));
    // unit steps by 16, so a block's bits land inside one word at bit 0, 16, 32 or 48.
    bits[unit / 64] |= std::uint64_t{differs} << (unit % 64);
  }
  mask.bits = {bits[0], bits[1]};
  return placed;
}

__attribute__((target("avx512f,popcnt"))) std::size_t RebuildAvx512(const std::uint8_t* reference, const UnitMask& mask,
                                                                    const std::uint8_t* units, std::size_t whole,
                                                                    std::uint8_t* out) {
  std::size_t count = 0;
  for (std::size_t unit = 0; unit < whole; unit += 16) {
    const __mmask16 lanes = LanesFrom(unit, whole);
    const auto differs = static_cast<__mmask16>((mask.bits[unit / 64] >> (unit % 64)) & lanes);
    const __m512i kept = _mm512_maskz_loadu_epi32(lanes, reference + kUnitBytes * unit);
    // Expand reads only as many units as `differs` has bits, starting where earlier blocks
    // stopped. `differs` leaves out the short unit's bit at `whole`, and the masked store writes
    // no lane past it.
    const __m512i rebuilt = _mm512_mask_expandloadu_epi32(kept, differs, units + kUnitBytes * count);
    _mm512_mask_storeu_epi32(out + kUnitBytes * unit, lanes, rebuilt);
    count += static_cast<std::size_t>(__builtin_popcount(differs));
  }
  return count;
}
#endif

WholeUnits WholeUnitsOf(UnitPath path) {
#ifdef __x86_64__
  if (path == UnitPath::Avx512) return {CompareAvx512, RebuildAvx512};
#endif
  static_cast<void>(path);
  return {ComparePortable, RebuildPortable};
}

WholeUnits wholeUnits = WholeUnitsOf(FastestUnitPath());

}  // namespace

bool Available(UnitPath path) {
  if (path == UnitPath::Portable) return true;
#ifdef __x86_64__
  __builtin_cpu_init();  // the choice is made while statics are built
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

UnitPath FastestUnitPath() { return Available(UnitPath::Avx512) ? UnitPath::Avx512 : UnitPath::Portable; }

void UsePath(UnitPath path) {
  if (!Available(path)) throw std::invalid_argument("this processor lacks the instructions of that way of comparing frames");
  wholeUnits = WholeUnitsOf(path);
}

void Compare(FrameBytes frame, const std::uint8_t* reference, Differences& out) {
  const std::uint8_t* bytes = frame.data();
  const std::size_t whole = frame.size() / kUnitBytes;
  std::size_t placed = wholeUnits.compare(bytes, reference, whole, out.units.data(), out.mask);
  const std::size_t tail = frame.size() % kUnitBytes;
  bool tailDiffers = false;
  // The tail is copied after the packed units either way, but it is counted only when a byte
  // differs. A 10-byte frame has whole 2 and tail 2, and a change in byte 8 or 9 sets bit 2 and
  // adds 2 to placed.
  for (std::size_t i = kUnitBytes * whole; i < frame.size(); ++i) {
    out.units[placed + i - kUnitBytes * whole] = bytes[i];
    tailDiffers |= bytes[i] != reference[i];
  }
  if (tailDiffers) {  // a frame of kFrameCapacity bytes has no short unit
    placed += tail;
    out.mask.bits[whole / 64] |= std::uint64_t{1} << (whole % 64);
  }
  out.mask.count = static_cast<std::size_t>(CountBits(out.mask.bits[0]) + CountBits(out.mask.bits[1]));
  out.unitBytes = placed;
}

// A 10-byte frame has 3 units and one mask byte, so with unit 1 and the tail differing this is 1 +
// 6 = 7.
std::size_t EncodedBytes(const Differences& differences, std::size_t size) { return MaskBytes(size) + differences.unitBytes; }

void Encode(const Differences& differences, std::size_t size, std::uint8_t* out) {
  const std::array<std::uint8_t, 16> maskBytes = MaskAsBytes(differences.mask);
  // Only MaskBytes(size) mask bytes are written; the bits past the frame's units are zero, so
  // nothing is lost.
  std::memcpy(out, maskBytes.data(), MaskBytes(size));
  std::memcpy(out + MaskBytes(size), differences.units.data(), differences.unitBytes);
}

void Rebuild(const std::uint8_t* reference, const std::uint8_t* encoded, std::size_t size, std::uint8_t* out) {
  const UnitMask mask = MaskOfBytes(encoded, MaskBytes(size));
  const std::uint8_t* units = encoded + MaskBytes(size);
  const std::size_t whole = size / kUnitBytes;
  // `used` counts the packed units the whole units took, so a differing short unit's bytes follow
  // right after them.
  const std::size_t used = wholeUnits.rebuild(reference, mask, units, whole, out);
  const std::size_t tail = size % kUnitBytes;
  if (tail != 0)
    std::memcpy(out + kUnitBytes * whole, Differs(mask, whole) ? units + kUnitBytes * used : reference + kUnitBytes * whole, tail);
}

// Position and width below 1 count as 1. For position 300 and width 2, bytes 299 and 300 (counted
// from 0) lie in units 74 and 75, so spans_ is set. lastUnit / 8 is 9, which gives windowByte_ 2,
// headBits_ 0xFFFF, firstBit_ 58, leastSize_ 304 and gatheredPosition_ 4.
FieldUnits::FieldUnits(int position, int width) {
  const auto first = static_cast<std::size_t>(std::max(position, 1) - 1);
  const std::size_t last = first + static_cast<std::size_t>(std::max(width, 1)) - 1;
  firstUnit_ = first / kUnitBytes;
  const std::size_t lastUnit = last / kUnitBytes;
  spans_ = lastUnit != firstUnit_;
  // The word of mask bytes that ends with the last unit's byte, or the first
  // word: both lie inside a mask of 8 bytes or more.
  windowByte_ = lastUnit / 8 > 7 ? lastUnit / 8 - 7 : 0;
  // windowByte_ is at most 8, since lastUnit is at most 127. A value of 8 takes the whole head
  // word, where shifting by 64 would be undefined.
  headBits_ = windowByte_ == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * windowByte_)) - 1;
  firstBit_ = static_cast<int>(firstUnit_ - 8 * windowByte_);
  belowFirst_ = (std::uint64_t{1} << firstBit_) - 1;
  constexpr std::size_t kLeastWordMask = kUnitBytes * 8 * 7 + 1;  // MaskBytes is 8 from here
  // At this size the last unit lies whole inside the frame, and the mask has at least windowByte_
  // + 8 bytes and at least 8. So both word loads in Gather stay inside the mask.
  leastSize_ = std::max(kUnitBytes * (lastUnit + 1), kLeastWordMask);
  gatheredPosition_ = static_cast<int>(first - kUnitBytes * firstUnit_) + 1;
}


}  // namespace corvane::frame_differences
