// Small readers and text helpers of frame fields for scripting against a
// frame and for diagnostics; the decoder itself does not need them, so they
// stay off its fast path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "byte_readers.h"

namespace corvane {

// Receives the one message BytesToNumber can show.
using RangeMessageHandler = std::function<void(std::string_view)>;

inline constexpr std::string_view kRangeMessage = "Start record can not be greater then End record...!";

// Combines bytes[first..last] (one-based, least significant first) into a
// number. A last of 0 or less means the array's last element; the top bit of
// the last byte is the sign when the run has two or more bytes and the flag
// asks for a signed result. last < first or first < 0 reports the range
// message and gives -1; any other position outside the array gives 0.
double BytesToNumber(std::span<const std::uint8_t> bytes, int first, int last, bool isUnsigned,
                     const RangeMessageHandler& onRangeMessage = {});

std::uint8_t ShiftRightOnce(std::uint8_t value);
// Two upper-case hexadecimal digits.
std::string Hex2(std::uint8_t value);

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
// The text without the blanks and tabs at its ends: the one trim of every
// line form the program reads (settings, limits, frame exports).
std::string_view TrimBlanks(std::string_view text);
// UTF-8's byte order mark, which editors may put before a text's first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// "0x1F", "&H1F" or "1F"; 0 when nothing can be read or it does not fit.
std::int32_t ParseHexNumber(std::string_view text);

}  // namespace corvane
