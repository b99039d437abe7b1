/*
 * Tests the helpers in field_helpers.h. BytesToNumber joins a 1-based, inclusive range of bytes,
 * least significant first. The fixed-width frame readers must agree with it, and positions outside
 * the frame must read as zero. The text helpers cover shifting, hex, padding, binary, day-time and
 * date formatting, and hex parsing. Most tests are tables of inputs and expected values.
 */
#include "field_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BytesToNumber, CombinesLeastSignificantFirst) {
  struct Case {
    Bytes bytes;
    int first, last;
    bool isUnsigned;
    double expected;
  };
  // {0x34, 0x12} gives 0x12 * 256 + 0x34 = 4660. Read as signed, 0xFFFF gives -1 and 0x8000 gives
  // -32768, while a single byte 0xFF stays 255. A start at position 0, or an end past the bytes,
  // yields 0.
  const Case cases[] = {
      {{0x34, 0x12}, 1, 2, true, 4660},
      {{0x34, 0x12}, 1, 2, false, 4660},
      {{0xFF, 0xFF}, 1, 2, true, 65535},
      {{0xFF, 0xFF}, 1, 2, false, -1},
      {{0x00, 0x80}, 1, 2, false, -32768},
      {{0xFF}, 1, 1, false, 255},  // a single byte is never signed
      {{0x01, 0x02, 0x03}, 1, 0, true, 0x030201},  // last 0: up to the end
      {{0x01, 0x02}, 0, 2, true, 0},  // position 0 is outside: 0, no message
      {{0x01, 0x02}, 1, 3, true, 0},
  };
  for (const Case& c : cases) {
    int messages = 0;
    EXPECT_EQ(BytesToNumber(c.bytes, c.first, c.last, c.isUnsigned, [&](std::string_view) { ++messages; }), c.expected)
        << c.first << ".." << c.last;
    // None of these cases reaches the handler, not even the out-of-range ones, which give 0
    // without a word.
    EXPECT_EQ(messages, 0);
  }
}

TEST(BytesToNumber, ReversedOrNegativeRangeReportsTheRangeMessage) {
  const Bytes bytes{1, 2, 3, 4};
  // A reversed range (3..2) and a negative start both give -1, and both report the range message
  // through the handler.
  for (const auto& [first, last] : {std::pair{3, 2}, std::pair{-1, 2}}) {
    std::string message;
    EXPECT_EQ(BytesToNumber(bytes, first, last, true, [&](std::string_view m) { message = m; }), -1);
    EXPECT_EQ(message, "Start record can not be greater then End record...!");
  }
  EXPECT_EQ(BytesToNumber(bytes, 3, 2, true), -1);  // no handler: no message, same result
}

TEST(FrameReaders, ReadFieldsInTheirByteOrder) {
  struct Case {
    Bytes bytes;
    std::int32_t beUInt16;
    std::int16_t beInt16;
    std::uint32_t leUInt32;
  };
  const Case cases[] = {
      {{0xFF, 0xFE, 0x00, 0x00}, 65534, -2, 0x0000FEFF},
      {{0x80, 0x00, 0x00, 0x00}, 32768, -32768, 0x80},
      {{0x01, 0x00, 0x00, 0x00}, 256, 256, 1},
      {{0x00, 0x00, 0x00, 0x01}, 0, 0, 16777216},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 65535, -1, 4294967295u},  // counters in full
  };
  for (const Case& c : cases) {
    // The 0xAA filler would show in the result if a reader read outside the four bytes under test.
    // Copying to index 4 puts them at 1-based position 5.
    Bytes frame(10, 0xAA);
    std::copy(c.bytes.begin(), c.bytes.end(), frame.begin() + 4);  // position 5
    EXPECT_EQ(ReadBeUInt16(frame, 5), c.beUInt16);
    EXPECT_EQ(ReadBeInt16(frame, 5), c.beInt16);
    EXPECT_EQ(ReadLeUInt32(frame, 5), c.leUInt32);
    // The same values as the general routine gives.
    const Bytes be{c.bytes[1], c.bytes[0]};
    EXPECT_EQ(BytesToNumber(be, 1, 2, true), c.beUInt16);
    EXPECT_EQ(BytesToNumber(be, 1, 2, false), c.beInt16);
    EXPECT_EQ(BytesToNumber(c.bytes, 1, 4, true), c.leUInt32);
  }
}

TEST(FrameReaders, SingleIsTheBitPattern) {
  // Four bytes from position 1, read big-endian as an IEEE-754 float. 0x3F800000 is 1.0f,
  // 0x7FC00000 is a NaN and 0xFF800000 is negative infinity.
  const auto single = [](Bytes bytes) { return ReadBeSingle(bytes, 1); };
  EXPECT_EQ(single({0x3F, 0x80, 0x00, 0x00}), 1.0f);
  EXPECT_EQ(single({0xC0, 0x00, 0x00, 0x00}), -2.0f);
  EXPECT_EQ(single({0x41, 0x20, 0x00, 0x00}), 10.0f);
  EXPECT_TRUE(std::isnan(single({0x7F, 0xC0, 0x00, 0x00})));
  EXPECT_TRUE(std::isinf(single({0xFF, 0x80, 0x00, 0x00})));
}

TEST(FrameReaders, PositionsBeyondTheFrameReadZero) {
  const Bytes frame{0x12, 0x34, 0x56};
  // Position 3 is the last byte, 0x56, and the byte after it reads 0, so the result is 0x5600.
  EXPECT_EQ(ReadBeUInt16(frame, 3), 0x5600);
  // Positions 2 to 5 read 0x34, 0x56, 0, 0, least significant first, which gives 0x5634.
  EXPECT_EQ(ReadLeUInt32(frame, 2), 0x5634u);
  EXPECT_EQ(ReadBeInt16(frame, 200), 0);
  // Position 0 lies outside the frame and reads zero, and bytes 1 to 3 follow it, giving the
  // pattern 0x00123456.
  EXPECT_EQ(ReadBeSingle(frame, 0), std::bit_cast<float>(0x00123456u));
  EXPECT_EQ(FrameByte(frame, 0), 0);
}

TEST(TextHelpers, ShiftHexAndPad) {
  EXPECT_EQ(ShiftRight(0x82, 1), 0x41);
  EXPECT_EQ(ShiftRight(0x40, 1), 0x20);
  EXPECT_EQ(ShiftRight(0x01, 1), 0);
  // A shift of 0, or a negative one, leaves the value as it is. A shift of 8 clears a byte.
  EXPECT_EQ(ShiftRight(0x82, 0), 0x82);
  EXPECT_EQ(ShiftRight(0x82, -3), 0x82);
  EXPECT_EQ(ShiftRight(0xFF, 7), 1);
  EXPECT_EQ(ShiftRight(0xFF, 8), 0);
  EXPECT_EQ(ShiftRightOnce(0xFF), 0x7F);
  // Always two uppercase hex digits.
  EXPECT_EQ(Hex2(0), "00");
  EXPECT_EQ(Hex2(15), "0F");
  EXPECT_EQ(Hex2(16), "10");
  EXPECT_EQ(Hex2(192), "C0");
  // Pads with spaces up to the width and never cuts a longer text.
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  EXPECT_EQ(PadRight("abc", 3), "abc");
  EXPECT_EQ(PadRight("abc", 2), "abc");
}

TEST(TextHelpers, ScriptingHelpers) {
  const Bytes frame{0x41, 0x80, 0x7E, 0x1F};
  EXPECT_EQ(ByteAt(frame, 2), 128);
  EXPECT_EQ(SignedByteAt(frame, 2), -128);
  // Positions 1 to 5: 0x41 shows as 'A' and 0x7E as '~'. The bytes 0x80 and 0x1F, and position 5
  // past the end, each show as '.'.
  EXPECT_EQ(PrintableText(frame, 1, 5), "A.~..");
  EXPECT_EQ(ByteToBinary(0xA5), "10100101");
  EXPECT_EQ(SecondsToDayTime(86400 + 3600 + 60 + 1), "1d 01:01:01");
  EXPECT_EQ(SecondsToDayTime(59), "0d 00:00:59");
  EXPECT_EQ(MinutesToDate(0), "1970-01-01 00:00:00");
  // 24 * 60 + 90.5 minutes is one day, 1 hour, 30 minutes and 30 seconds after 1970-01-01
  // 00:00:00.
  EXPECT_EQ(MinutesToDate(24 * 60 + 90.5), "1970-01-02 01:30:30");
  // A time that cannot be shown, whether out of range or NaN, gives no text.
  EXPECT_EQ(MinutesToDate(1e15), std::nullopt);
  EXPECT_EQ(MinutesToDate(std::nan("")), std::nullopt);
  // Both the 0x and &h prefixes are taken, in any case. Reading stops at the first character that
  // is not hex. No digits at all gives 0, and a value wider than 32 bits (0x1FFFFFFFF) also gives
  // 0.
  EXPECT_EQ(ParseHexNumber("0x1F"), 31);
  EXPECT_EQ(ParseHexNumber("&h1f"), 31);
  EXPECT_EQ(ParseHexNumber("ff zz"), 255);
  EXPECT_EQ(ParseHexNumber("zz"), 0);
  EXPECT_EQ(ParseHexNumber("1FFFFFFFF"), 0);
}

}  // namespace
}  // namespace corvane
