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
  while (seen < kRecords) {
    const std::int64_t count = records.RecordCount();
    for (; seen < count; ++seen) {
      const TelemetryRecord record = records.At(seen + 1);
      ASSERT_EQ(record.Values()[102], static_cast<double>(seen + 1));
      ASSERT_EQ(record.Frame()[299], static_cast<std::uint8_t>(seen + 1));
    }
  }
  writer.join();
}

}  // namespace
}  // namespace corvane
