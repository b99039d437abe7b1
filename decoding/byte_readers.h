// Byte-field readers and small text helpers over one KISS frame.
//
// A frame position is one-based: position 1 is the KISS command byte, and a
// frame is passed as the span of the bytes it stored, so frame[0] holds
// position 1. Positions the frame did not store read as 0, never as a byte of
// another frame. All readers copy bytes into values; nothing is cast in place.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

using FrameBytes = std::span<const std::uint8_t>;

// A frame keeps its first 512 positions; longer frames are counted in full.
inline constexpr std::size_t kFrameCapacity = 512;

// Receives the one message BytesToNumber can show.
using RangeMessageHandler = std::function<void(std::string_view)>;

inline constexpr std::string_view kRangeMessage = "Start record can not be greater then End record...!";

// The byte at a one-based position, or 0 outside the frame's stored bytes.
constexpr std::uint8_t FrameByte(FrameBytes frame, std::int64_t position) {
  return position >= 1 && static_cast<std::uint64_t>(position) <= frame.size()
             ? frame[static_cast<std::size_t>(position - 1)]
             : std::uint8_t{0};
}

// Combines bytes[first..last] (one-based, least significant first) into a
// number. A last of 0 or less means the array's last element; the top bit of
// the last byte is the sign when the run has two or more bytes and the flag
// asks for a signed result. last < first or first < 0 reports the range
// message and gives -1; any other position outside the array gives 0.
double BytesToNumber(std::span<const std::uint8_t> bytes, int first, int last, bool isUnsigned,
                     const RangeMessageHandler& onRangeMessage = {});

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

std::uint8_t ShiftRightOnce(std::uint8_t value);
std::uint8_t ShiftRight(std::uint8_t value, int count);
// Two upper-case hexadecimal digits.
std::string Hex2(std::uint8_t value);
// Appends blanks up to width; never shortens.
std::string PadRight(std::string text, int width);

// Helpers for scripting against a frame; the decoder itself does not need them.
std::int16_t ByteAt(FrameBytes frame, int position);
std::int16_t SignedByteAt(FrameBytes frame, int position);
// Printable ASCII stays, every other byte becomes ".".
std::string PrintableText(FrameBytes frame, int start, int count);
std::string ByteToBinary(std::uint8_t value);
// "1d 01:01:01" for 90061 seconds.
std::string SecondsToDayTime(std::int32_t seconds);
// "YYYY-MM-DD HH:MM:SS" of the minute count after 1970-01-01 00:00, or nothing
// when that date is not finite or falls outside the years 100 to 9999.
std::optional<std::string> MinutesToDate(double minutes);
// "0x1F", "&H1F" or "1F"; 0 when nothing can be read or it does not fit.
std::int32_t ParseHexNumber(std::string_view text);

}  // namespace corvane
