/*
 * Tests the channel table. FindChannel looks up a name and unit by index. DecodeChannels reads
 * each channel's field from a frame, scales it and stores it in an array of kChannelSlots values.
 * The last test checks that decoding every channel at once matches DecodeChannel one channel at a
 * time. Frames come from test_frames.h, and test::Put places each field at its 1-based position.
 */
#include "channel_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "test_frames.h"

namespace corvane {
namespace {

using test::Bytes;

// The array is prefilled with -99, so any slot that DecodeChannels left unwritten would show as
// -99 instead of passing as 0. The pointing numbers default to 0.
std::array<double, kChannelSlots> Decode(const Bytes& frame, double az = 0, double el = 0, double il = 0) {
  std::array<double, kChannelSlots> values;
  values.fill(-99);
  DecodeChannels(frame, az, el, il, values);
  return values;
}

// Index 80 has an entry with an empty name. Indexes 88, 99, 103 and -1 have no entry and give
// null.
TEST(ChannelTableTest, NamesAndUnitsWhereTheWindowAndExportsReadThem) {
  EXPECT_EQ(FindChannel(33)->name, "Batt0 Volt");
  EXPECT_EQ(FindChannel(33)->unit, "V");
  EXPECT_EQ(FindChannel(1)->unit, "");
  EXPECT_EQ(FindChannel(18)->name, "threeV_plPwrCurr");
  EXPECT_EQ(FindChannel(102)->name, "Illum");
  EXPECT_EQ(FindChannel(102)->unit, "%");
  EXPECT_EQ(FindChannel(80)->name, "");
  EXPECT_EQ(FindChannel(88), nullptr);
  EXPECT_EQ(FindChannel(99), nullptr);
  EXPECT_EQ(FindChannel(103), nullptr);
  EXPECT_EQ(FindChannel(-1), nullptr);
}

TEST(ChannelTableTest, FieldsAreReadAndScaledAsTheTableSays) {
  struct Case {
    int channel;
    int position;
    Bytes bytes;
    double value;
  };
  // Some expected values, worked through. Channel 52 reads 0x0064 = 100, which gives 180 - 270 =
  // -90. Channel 61 reads 0xFF9C as signed -100, which gives 180 + 270 = 450. Channel 33 reads
  // 0x6A00 = 27136 and divides it by 6561.0281. Channel 6 reads four 0xFF bytes as unsigned
  // 4294967295.
  const Case cases[] = {
      {19, 139, {0x19, 0x00}, 25.1},
      {19, 139, {0xFF, 0xFF}, 0.251 * -1 / 64},
      {24, 149, {0xFF, 0xF0}, -1},
      {34, 169, {0x02, 0x00}, 10},
      {33, 167, {0x6A, 0x00}, 27136 / 6561.0281},
      {49, 199, {0x00, 0x50}, 1},
      {52, 205, {0x00, 0x00}, 180},
      {52, 205, {0x00, 0x64}, 180 - 2.7 * 100},
      {61, 223, {0xFF, 0x9C}, 180 - 2.7 * -100},
      {7, 43, {0x3F, 0x80, 0x00, 0x00}, 1},
      {7, 43, {0x41, 0x20, 0x00, 0x00}, 10},
      {18, 86, {0xC0, 0x00, 0x00, 0x00}, -2},
      {1, 103, {0x01, 0x00, 0x00, 0x00}, 1},
      {1, 103, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
      {6, 127, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},  // counters in full
      {62, 225, {0xFF, 0x85}, -123},
      {76, 253, {0x7F, 0xFF}, 32767},
      {77, 259, {0xFF}, 255},
  };
  for (const Case& c : cases) {
    Bytes frame = test::DataFrame();
    test::Put(frame, c.position, c.bytes);
    EXPECT_EQ(Decode(frame)[static_cast<std::size_t>(c.channel)], c.value) << "channel " << c.channel;
  }
}

TEST(ChannelTableTest, SlotsWithoutFieldsAndPointingChannels) {
  // The frame is all 0xFF, yet slot 0 and slots 78 to 99 must still be 0. Slots 100 to 102 must
  // take the azimuth, elevation and illumination as passed in.
  Bytes frame(259, 0xFF);
  const auto values = Decode(frame, 181.5, 12, 45);
  EXPECT_EQ(values[0], 0);
  for (int i = 78; i < 100; ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_EQ(values[100], 181.5);
  EXPECT_EQ(values[101], 12);
  EXPECT_EQ(values[102], 45);
}

// NaN and negative infinity are stored as read and are not replaced.
TEST(ChannelTableTest, NonFiniteSinglesAreKept) {
  Bytes frame = test::DataFrame();
  test::Put(frame, 43, {0x7F, 0xC0, 0x00, 0x00});
  test::Put(frame, 47, {0xFF, 0x80, 0x00, 0x00});
  const auto values = Decode(frame);
  EXPECT_TRUE(std::isnan(values[7]));
  EXPECT_EQ(values[8], -std::numeric_limits<double>::infinity());
}

// The lengths lie on both sides of 259 and include 0, so the bulk path and the per-channel path
// must treat short frames the same way.
TEST(ChannelTableTest, AllChannelsAtOnceAgreeWithOneAtATimeForAnyFrameLength) {
  // Frames shorter than the telemetry read zeros past their end; longer
  // ones are read where they are.
  for (const std::size_t length : {std::size_t{0}, std::size_t{44}, std::size_t{200}, std::size_t{258},
                                   std::size_t{259}, std::size_t{400}}) {
    Bytes frame(length);
    // The 0x35 + 7 * i pattern gives neighbouring bytes different values, so reading a field at
    // the wrong position changes its result.
    for (std::size_t i = 0; i < length; ++i) frame[i] = static_cast<std::uint8_t>(0x35 + 7 * i);
    const PointingNumbers pointing{181.5, -0.0, 45};
    const auto values = Decode(frame, pointing.azimuth, pointing.elevation, pointing.illumination);
    for (const Channel& channel : ChannelTable) {
      // memcmp compares the raw bits, so a NaN or the -0.0 elevation must match exactly. Those
      // differences would slip past ==.
      const double one = DecodeChannel(frame, channel, pointing);
      EXPECT_EQ(std::memcmp(&values[static_cast<std::size_t>(channel.index)], &one, sizeof one), 0)
          << "length " << length << ", channel " << channel.index;
    }
  }
}

}  // namespace
}  // namespace corvane
