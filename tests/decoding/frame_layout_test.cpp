// What the frame pane says about a frame's bytes: the channel table's
// positions and codes, and the header fields around them.
#include "frame_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "test_frames.h"

namespace corvane {
namespace {

TEST(FrameLayout, ChannelBytesFollowTheChannelTable) {
  for (const Channel& c : ChannelTable) {
    const auto bytes = ChannelBytes(c.index);
    // The width follows from the code: 4 bytes for LeUInt32 and BeSingle, 2 for BeInt16, 1 for
    // Byte. Any other code occupies no bytes, so ChannelBytes must give nothing.
    const int width = c.code == FieldCode::LeUInt32 || c.code == FieldCode::BeSingle ? 4
                      : c.code == FieldCode::BeInt16                                  ? 2
                      : c.code == FieldCode::Byte                                     ? 1
                                                                                      : 0;
    if (width == 0) {
      EXPECT_FALSE(bytes) << c.name;
      continue;
    }
    ASSERT_TRUE(bytes) << c.name;
    EXPECT_EQ(bytes->first, c.position) << c.name;
    EXPECT_EQ(bytes->last, c.position + width - 1) << c.name;
    // Every position in the channel's span must list that channel back through ChannelsAtPosition.
    for (int p = bytes->first; p <= bytes->last; ++p)
      EXPECT_TRUE(std::ranges::count(ChannelsAtPosition(p), c.index)) << c.name << " at " << p;
  }
  EXPECT_EQ(ChannelsAtPosition(88), (std::vector<int>{11, 18}));  // daughter_aTemp and threeV_plPwrCurr overlap
  EXPECT_TRUE(ChannelsAtPosition(42).empty());  // between the UDP ports and the telemetry
  EXPECT_TRUE(ChannelsAtPosition(260).empty());
  // Indices outside 0 to kChannelSlots - 1 have no bytes.
  EXPECT_FALSE(ChannelBytes(-1));
  EXPECT_FALSE(ChannelBytes(kChannelSlots));
}

// The pane's raw value and scaling give exactly what the decoder stores.
TEST(FrameLayout, RawValueScaledIsTheDecodedValue) {
  // The fixed seed makes the random frame the same on every run. Only bytes from index 17 on are
  // randomised, leaving the start as DataFrame made it.
  std::mt19937 random(7);
  test::Bytes frame = test::DataFrame();
  for (std::size_t i = 17; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(random());
  std::array<double, kChannelSlots> values{};
  DecodeChannels(frame, 0, 0, 0, values);
  for (const Channel& c : ChannelTable) {
    if (!ChannelBytes(c.index)) continue;
    const ChannelReading reading = ReadChannel(frame, c.index);
    const double expected = values[static_cast<std::size_t>(c.index)];
    // NaN never equals itself, so a NaN decoded value is checked with isnan.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(reading.scaled)) << c.name;
    else
      EXPECT_EQ(reading.scaled, expected) << c.name;
  }
  test::Put(frame, 167, {0xFF, 0x38});  // Batt0 Volt: -200 as a signed 16-bit field
  // raw keeps the sign, reading the big-endian 0xFF38 as -200.
  EXPECT_EQ(ReadChannel(frame, 33).raw, -200);
}

TEST(FrameLayout, HeaderFieldsAreNamedInFrameOrderBeforeTheTelemetry) {
  test::Bytes frame = test::DataFrame("QT7ORB", 0x62);
  // 0x45 is IPv4 version 4 with a header length of five 32-bit words, shown as 20 bytes.
  test::Put(frame, 18, {0x45});
  // 17 is the IPv4 protocol number for UDP.
  test::Put(frame, 27, {17});
  test::Put(frame, 30, {10, 0, 0, 1, 192, 168, 1, 20});
  // The ports are big-endian: 0x0FA0 is 4000 and 0x1F90 is 8080.
  test::Put(frame, 38, {0x0F, 0xA0, 0x1F, 0x90});
  const std::vector<HeaderField> fields = HeaderFields(frame);
  // The fields must tile the header with no gap or overlap. Each starts right after the previous
  // one ends, the first at 1, and none ends on a telemetry byte.
  int next = 1;
  for (const HeaderField& f : fields) {
    EXPECT_EQ(f.bytes.first, next) << f.name;
    EXPECT_TRUE(ChannelsAtPosition(f.bytes.last).empty()) << f.name;
    next = f.bytes.last + 1;
  }
  EXPECT_EQ(next, 43);  // the first telemetry field
  const auto value = [&](std::string_view name) {
    for (const HeaderField& f : fields)
      if (f.name == name) return f.value;
    // A missing field yields "(none)", which fails the comparisons below with the name in view.
    return std::string("(none)");
  };
  EXPECT_EQ(value("AX.25 source"), "QT7ORB");
  EXPECT_EQ(value("AX.25 source SSID"), "1");
  EXPECT_EQ(value("AX.25 destination"), "QA2G");
  EXPECT_EQ(value("IPv4 version and header length"), "4, 20 bytes");
  EXPECT_EQ(value("IPv4 protocol"), "17 (UDP)");
  EXPECT_EQ(value("IPv4 source address"), "10.0.0.1");
  EXPECT_EQ(value("IPv4 destination address"), "192.168.1.20");
  EXPECT_EQ(value("UDP source port"), "4000");
  EXPECT_EQ(value("UDP destination port"), "8080");
}

}  // namespace
}  // namespace corvane
