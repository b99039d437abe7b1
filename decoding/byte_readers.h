// Byte-field readers over one KISS frame, on the decoder's fast path.
//
// A frame position is one-based: position 1 is the KISS command byte, and a
// frame is passed as the span of the bytes it stored, so frame[0] holds
// position 1. Positions the frame did not store read as 0, never as a byte of
// another frame. All readers copy bytes into values; nothing is cast in place.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

using FrameBytes = std::span<const std::uint8_t>;

// A frame keeps its first 512 positions; longer frames are counted in full.
inline constexpr std::size_t kFrameCapacity = 512;

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// The byte at a one-based position, or 0 outside the frame's stored bytes.
constexpr std::uint8_t FrameByte(FrameBytes frame, std::int64_t position) {
  return position >= 1 && static_cast<std::uint64_t>(position) <= frame.size()
             ? frame[static_cast<std::size_t>(position - 1)]
             : std::uint8_t{0};
}

// Counters are stored in full as unsigned 32-bit values.
inline std::uint32_t ReadLeUInt32(FrameBytes frame, int p) {
  return std::uint32_t{FrameByte(frame, p)} | std::uint32_t{FrameByte(frame, p + 1)} << 8 |
         std::uint32_t{FrameByte(frame, p + 2)} << 16 | std::uint32_t{FrameByte(frame, p + 3)} << 24;
}

inline std::int32_t ReadBeUInt16(FrameBytes frame, int p) {
  return std::int32_t{FrameByte(frame, p)} << 8 | std::int32_t{FrameByte(frame, p + 1)};
}

inline std::int16_t ReadBeInt16(FrameBytes frame, int p) {
  return std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(ReadBeUInt16(frame, p)));
}

// The four bytes, most significant first, are the bits of an IEEE-754 single.
inline float ReadBeSingle(FrameBytes frame, int p) {
  return std::bit_cast<float>(std::uint32_t{FrameByte(frame, p)} << 24 | std::uint32_t{FrameByte(frame, p + 1)} << 16 |
                              std::uint32_t{FrameByte(frame, p + 2)} << 8 | std::uint32_t{FrameByte(frame, p + 3)});
}

// The AX.25 address bytes hold characters shifted left by `count` bits.
std::uint8_t ShiftRight(std::uint8_t value, int count);
// Appends blanks up to width; never shortens.
std::string PadRight(std::string text, int width);

}  // namespace corvane
