#include "records.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_frames.h"

namespace corvane {
namespace {

std::array<double, kChannelSlots> ValuesOf(double v) {
  std::array<double, kChannelSlots> values;
  values.fill(v);
  return values;
}

TEST(RecordsTest, KeepsFramesTimeStampsAndFilesPerRecord) {
  Records records;
  records.BeginFile("a.kss");
  records.SetUtc("t1");
  records.Append(test::Bytes{1, 2, 3}, ValuesOf(1));
  records.SetUtc("t2");
  records.BeginFile("b.kss");
  records.Append(test::Bytes(600, 7), ValuesOf(2));
  ASSERT_EQ(records.RecordCount(), 2);
  EXPECT_EQ(records.At(1).Utc(), "t1");
  EXPECT_EQ(records.At(1).File(), "a.kss");
  EXPECT_EQ(records.At(1).HexDump(), "C0 01 02 03 ");
  EXPECT_EQ(records.At(2).Utc(), "t2");
  EXPECT_EQ(records.At(2).File(), "b.kss");
  EXPECT_EQ(records.At(2).Frame().size(), 512u);
  EXPECT_EQ(records.At(2).Values()[50], 2);
  EXPECT_THROW(records.At(0), std::out_of_range);
  EXPECT_THROW(records.At(3), std::out_of_range);
  records.Clear();
  EXPECT_EQ(records.RecordCount(), 0);
}

// A channel read straight out of the store's blocks: from any first record,
// across the blocks' borders, and nothing beyond the records there are.
TEST(RecordsTest, CopyChannelReadsOneValuePerRecordAcrossBlocks) {
  Records records;
  constexpr int kRecords = 12000;  // a few blocks
  for (int i = 1; i <= kRecords; ++i) {
    std::array<double, kChannelSlots> values = ValuesOf(-1);
    values[33] = i;
    values[102] = -i;
    records.Append(test::Bytes{1}, values);
  }
  const struct {
    int channel;
    std::int64_t first;
    std::size_t count;
  } cases[] = {{33, 1, kRecords}, {102, 4000, 6001}, {33, kRecords, 1}, {0, 7, 0}};
  for (const auto& c : cases) {
    std::vector<double> out(c.count, 0.5);
    records.CopyChannel(c.channel, c.first, out);
    for (std::size_t k = 0; k < c.count; ++k)
      ASSERT_EQ(out[k], records.At(c.first + static_cast<std::int64_t>(k)).Values()[static_cast<std::size_t>(c.channel)])
          << c.channel << " from " << c.first << " at " << k;
  }
  std::vector<double> two(2);
  EXPECT_THROW(records.CopyChannel(33, kRecords, two), std::out_of_range);
  EXPECT_THROW(records.CopyChannel(33, 0, two), std::out_of_range);
  EXPECT_THROW(records.CopyChannel(kChannelSlots, 1, two), std::out_of_range);
}

TEST(RecordsTest, ReaderSeesOnlyCompleteRecordsWhileTheWriterAppends) {
  Records records;
  constexpr int kRecords = 20000;  // several chunks and frame arenas
  std::thread writer([&] {
    for (int i = 1; i <= kRecords; ++i) {
      test::Bytes frame(300, static_cast<std::uint8_t>(i));
      records.Append(frame, ValuesOf(i));
    }
  });
  std::int64_t seen = 0;
  std::int64_t wrong = 0;
  while (seen < kRecords) {
    const std::int64_t count = records.RecordCount();
    for (; seen < count; ++seen) {
      const TelemetryRecord record = records.At(seen + 1);
      if (record.Values()[102] != static_cast<double>(seen + 1) || record.Frame()[299] != static_cast<std::uint8_t>(seen + 1))
        ++wrong;
    }
  }
  writer.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace corvane
