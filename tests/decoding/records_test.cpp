#include "records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>
#include <thread>

#include "frame_differences.h"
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
  EXPECT_EQ(records.At(2).HexDump().size(), 3u * 513);
  EXPECT_EQ(records.At(2).Values()[50], 2);
  EXPECT_THROW(records.At(0), std::out_of_range);
  EXPECT_THROW(records.At(3), std::out_of_range);
  records.Clear();
  EXPECT_EQ(records.RecordCount(), 0);
}

// Frames staged and withdrawn, as a merge does with duplicates, leave no
// trace: across the border of the frames' blocks, the records read back as
// appended and the store is as large as one that never saw the withdrawn.
TEST(RecordsTest, WithdrawnFramesGiveTheirRoomBack) {
  Records merged, plain;
  constexpr int kFrames = 20'000;  // 512 stored bytes each: past two blocks of frames
  for (int i = 0; i < kFrames; ++i) {
    const test::Bytes frame(600, static_cast<std::uint8_t>(i));
    const Records::Staged staged = merged.Stage(frame);
    if (i % 3 == 1) {
      merged.Withdraw(staged);
      continue;
    }
    merged.Commit(staged);
    plain.Append(frame);
  }
  ASSERT_EQ(merged.RecordCount(), plain.RecordCount());
  for (std::int64_t n = 1; n <= merged.RecordCount(); ++n) {
    const TelemetryRecord a = merged.At(n), b = plain.At(n);
    ASSERT_TRUE(std::ranges::equal(a.Frame(), b.Frame())) << n;
  }
  EXPECT_EQ(merged.MemoryBytes(), plain.MemoryBytes());
}

// A channel read straight out of the store's blocks: from any first record,
// across the borders of the index's and the frames' blocks, records with
// given values among decoded ones, and nothing beyond the records there are.
TEST(RecordsTest, CopyChannelReadsOneValuePerRecordAcrossBlocks) {
  Records records;
  constexpr int kRecords = 530'000;  // past the first block of the index (524,288 records), a run across its border
  test::Bytes frame(106, 0);  // up to the field of channel 1
  for (int i = 1; i <= kRecords; ++i) {
    if (i % 7 == 0) records.SetPointing({static_cast<double>(i), 0, 0});
    if (i % 1000 == 0) {
      std::array<double, kChannelSlots> values = ValuesOf(-1);
      values[1] = -i;
      records.Append(test::Bytes{1}, values);
      continue;
    }
    test::Put(frame, 103, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i >> 16), 0});
    records.Append(frame);
  }
  const struct {
    int channel;
    std::int64_t first;
    std::size_t count;
  } cases[] = {{1, 1, kRecords}, {kAzimuthChannel, 4000, 526'001}, {1, kRecords, 1}, {0, 7, 0}, {0, 990, 20}};
  for (const auto& c : cases) {
    std::vector<double> out(c.count, 0.5);
    records.CopyChannel(c.channel, c.first, out);
    for (std::size_t k = 0; k < c.count; ++k) {
      const std::int64_t n = c.first + static_cast<std::int64_t>(k);
      ASSERT_EQ(out[k], records.At(n).Values()[static_cast<std::size_t>(c.channel)])
          << c.channel << " from " << c.first << " at " << k;
      if (c.channel == 1) {
        ASSERT_EQ(out[k], n % 1000 == 0 ? -n : n) << n;
      }
    }
  }
  std::vector<double> two(2);
  EXPECT_THROW(records.CopyChannel(1, kRecords, two), std::out_of_range);
  EXPECT_THROW(records.CopyChannel(1, 0, two), std::out_of_range);
  EXPECT_THROW(records.CopyChannel(kChannelSlots, 1, two), std::out_of_range);
}

// Values decoded when asked for come from the frame and the run in force when
// the record was appended; consecutive records share a run until the time
// stamp, the origin or a pointing number (bit for bit: -0 is not 0) changes.
TEST(RecordsTest, ValuesComeFromTheFrameAndTheRunOfItsTime) {
  Records records;
  test::Bytes frame = test::DataFrame();
  records.BeginFile("a.kss");
  records.SetUtc("t1");
  records.SetPointing({1.5, 0.0, 3});
  records.Append(frame);
  test::Put(frame, 103, {0x2A, 0, 0, 0});
  records.Append(frame);
  records.SetPointing({1.5, 0.0, 3});
  records.Append(frame);
  records.SetPointing({1.5, -0.0, 3});
  records.Append(frame);
  records.SetUtc("t2");
  records.Append(frame);
  records.SetStation("QA2G");
  records.Append(frame);
  ASSERT_EQ(records.RecordCount(), 6);
  std::vector<const RecordRun*> runs;
  for (std::int64_t n = 1; n <= 6; ++n) runs.push_back(&records.At(n).Run());
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[1], runs[2]);
  EXPECT_NE(runs[2], runs[3]);
  EXPECT_NE(runs[3], runs[4]);
  EXPECT_NE(runs[4], runs[5]);
  EXPECT_EQ(records.At(1).Value(1), 0);
  EXPECT_EQ(records.At(2).Value(1), 42);
  EXPECT_FALSE(std::signbit(records.At(3).Elevation()));
  EXPECT_TRUE(std::signbit(records.At(4).Elevation()));
  EXPECT_EQ(records.At(5).Utc(), "t2");
  EXPECT_EQ(records.At(6).Station(), "QA2G");
  std::array<double, kChannelSlots> expected;
  DecodeChannels(frame, 1.5, -0.0, 3, expected);
  const std::array<double, kChannelSlots> values = records.At(6).Values();
  EXPECT_EQ(std::memcmp(values.data(), expected.data(), sizeof values), 0);
  for (int channel = 0; channel < kChannelSlots; ++channel) {
    double one = -1;
    records.CopyChannel(channel, 6, std::span(&one, 1));
    EXPECT_EQ(std::memcmp(&one, &expected[static_cast<std::size_t>(channel)], sizeof one), 0) << channel;
  }
}

// Most frames are kept as differences from a reference frame. Every frame
// reads back exactly, whole (At, Frame, a copy of the view) and field by
// field (CopyChannel, bit for bit as the frame decodes), however the
// frames around it differ from one another.
namespace differences {

struct Step {
  enum Kind { kAppend, kAppendGiven, kStageWithdraw, kClear } kind;
  test::Bytes frame;
};

// Bytes that differ at every position from their neighbours, and from one
// seed to the next at the changed units.
test::Bytes Frame(std::size_t size, int seed = 0) {
  test::Bytes frame;
  for (std::size_t i = 0; i < size; ++i) frame.push_back(static_cast<std::uint8_t>(i * 37 + 11 + seed));
  return frame;
}
// `frame` with the 4-byte units in `units` (those inside the frame) changed.
test::Bytes Changed(test::Bytes frame, std::initializer_list<std::size_t> units, int seed) {
  for (const std::size_t unit : units)
    for (std::size_t i = 4 * unit; i < std::min(frame.size(), 4 * unit + 4); ++i)
      frame.at(i) = static_cast<std::uint8_t>(frame.at(i) ^ (0x5A + seed + i));
  return frame;
}
// `frame` with every `every`-th unit from `first` on changed.
test::Bytes ChangedEvery(test::Bytes frame, std::size_t first, std::size_t every, int seed) {
  for (std::size_t unit = first; 4 * unit < frame.size(); unit += every) frame = Changed(frame, {unit}, seed);
  return frame;
}
std::vector<Step> Appended(std::vector<test::Bytes> frames) {
  std::vector<Step> steps;
  for (test::Bytes& frame : frames) steps.push_back({Step::kAppend, std::move(frame)});
  return steps;
}

std::array<double, kChannelSlots> GivenValues(int seed) {
  std::array<double, kChannelSlots> values;
  for (int c = 0; c < kChannelSlots; ++c) values[static_cast<std::size_t>(c)] = seed * 1000.5 + c;
  return values;
}

constexpr PointingNumbers kPointing{1.5, -0.0, 3};

struct Expected {
  test::Bytes frame;
  std::optional<std::array<double, kChannelSlots>> given;
};

void ExpectReadsBack(const Records& records, const std::vector<Expected>& expected, const std::string& what) {
  ASSERT_EQ(records.RecordCount(), static_cast<std::int64_t>(expected.size())) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto n = static_cast<std::int64_t>(i + 1);
    const test::Bytes& want = expected[i].frame;
    const FrameBytes stored = FrameBytes(want).first(std::min(want.size(), kFrameCapacity));
    std::optional<TelemetryRecord> copied;
    {
      const TelemetryRecord view = records.At(n);
      ASSERT_TRUE(std::ranges::equal(view.Frame(), stored)) << what << ": record " << n;
      copied.emplace(view);
    }
    TelemetryRecord assigned = records.At(1);
    assigned = *copied;
    ASSERT_TRUE(std::ranges::equal(copied->Frame(), stored)) << what << ": a copy of record " << n;
    ASSERT_TRUE(std::ranges::equal(assigned.Frame(), stored)) << what << ": an assigned copy of record " << n;
  }
  std::vector<double> column(expected.size());
  for (int channel = 0; channel < kChannelSlots; ++channel) {
    records.CopyChannel(channel, 1, column);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      std::array<double, kChannelSlots> values;
      if (expected[i].given)
        values = *expected[i].given;
      else
        DecodeChannels(expected[i].frame, kPointing.azimuth, kPointing.elevation, kPointing.illumination, values);
      ASSERT_EQ(std::memcmp(&column[i], &values[static_cast<std::size_t>(channel)], sizeof(double)), 0)
          << what << ": channel " << channel << " of record " << i + 1;
    }
  }
}

}  // namespace differences

TEST(RecordsTest, FramesKeptAsDifferencesReadBackExactly) {
  using namespace differences;
  const test::Bytes data = Frame(261);
  const auto Drifting = [&] {  // each frame differs from the first in more units
    std::vector<test::Bytes> frames;
    for (std::size_t k = 0; k < 300; ++k) frames.push_back(ChangedEvery(data, 0, 1 + 64 / (k / 5 + 1), static_cast<int>(k)));
    return frames;
  };
  const auto Crowded = [&] {  // ~half the units differ: about 150 bytes a frame, past a block of the arena
    std::vector<test::Bytes> frames;
    for (int k = 0; k < 40'000; ++k) frames.push_back(ChangedEvery(data, 0, 2, k));
    return frames;
  };
  const auto Sizes = [] {  // sizes around a multiple of the unit, the short unit alone changed or not
    std::vector<test::Bytes> frames;
    for (std::size_t size = 257; size <= 264; ++size) {
      const test::Bytes base = Frame(size, static_cast<int>(size));
      frames.push_back(base);
      frames.push_back(Changed(base, {size / 4}, 1));
      frames.push_back(Changed(base, {10, size / 4}, 2));
      frames.push_back(Changed(base, {63, 64}, 3));
    }
    return frames;
  };
  const test::Bytes largest = Frame(kFrameCapacity + 88);  // stored as its first 512 bytes
  const test::Bytes unlike = ChangedEvery(data, 0, 2, 7);  // unlike the reference: it would become one
  const std::vector<Step> withdrawals = {
      {Step::kAppend, data},
      {Step::kAppend, Changed(data, {3, 40}, 1)},
      {Step::kStageWithdraw, unlike},
      {Step::kAppend, Changed(unlike, {5}, 8)},
      {Step::kAppend, Changed(data, {4, 41}, 2)},
      {Step::kStageWithdraw, Changed(data, {5}, 3)},
      {Step::kAppend, Changed(data, {6, 65}, 4)},
      {Step::kStageWithdraw, Frame(300)},  // of another size
      {Step::kAppend, data},
  };
  const std::vector<Step> given = {
      {Step::kAppend, data},
      {Step::kAppendGiven, Changed(data, {8}, 1)},
      {Step::kAppend, Changed(data, {9, 30}, 2)},
      {Step::kAppendGiven, Frame(40)},
      {Step::kAppend, Changed(data, {10, 64, 65}, 3)},
  };
  const std::vector<Step> cleared = {
      {Step::kAppend, data},          {Step::kAppend, Changed(data, {1}, 1)}, {Step::kClear, {}},
      {Step::kAppend, Changed(data, {2}, 2)}, {Step::kAppend, Changed(data, {3}, 3)},
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::uint64_t mostBytes = 0;  // of the store's memory, when it matters
  } cases[] = {
      {"equal to the reference", Appended({data, data, data})},
      {"every unit different", Appended({data, Frame(261, 1), Changed(Frame(261, 1), {0}, 2), data})},
      {"sizes change", Appended({data, Frame(300), Changed(Frame(300), {2}, 1), Frame(10), Frame(0), Frame(10), data,
                                 Changed(data, {64}, 1)})},
      {"sizes not a multiple of the unit", Appended(Sizes())},
      {"the largest frame", Appended({largest, Changed(largest, {127}, 1), ChangedEvery(largest, 60, 3, 2),
                                      Changed(largest, {0, 63, 64}, 3)})},
      {"given values among differences", given},
      {"a reference drifted far", Appended(Drifting())},
      {"past a block of the arena", Appended(Crowded()), 40'000 * 261},  // less than the frames' own bytes
      {"withdrawn frames", withdrawals},
      {"Clear, then frames again", cleared},
  };
  using frame_differences::UnitPath;
  const UnitPath best = frame_differences::FastestUnitPath();
  if (best == UnitPath::Portable) std::cout << "This processor has no AVX-512: only the portable way is tested.\n";
  for (const auto& [path, pathName] : {std::pair{UnitPath::Portable, "portable"}, std::pair{best, "fastest"}}) {
    for (const auto& c : cases) {
      frame_differences::UsePath(path);
      const std::string what = std::string(c.what) + " (" + pathName + ")";
      Records records;
      records.SetPointing(kPointing);
      std::vector<Expected> expected;
      for (const Step& step : c.steps) {
        switch (step.kind) {
          case Step::kAppend:
            records.Append(step.frame);
            expected.push_back({step.frame, std::nullopt});
            break;
          case Step::kAppendGiven: {
            const std::array<double, kChannelSlots> values = GivenValues(static_cast<int>(expected.size()));
            records.Append(step.frame, values);
            expected.push_back({step.frame, values});
            break;
          }
          case Step::kStageWithdraw:
            records.Withdraw(records.Stage(step.frame));
            break;
          case Step::kClear:
            records.Clear();
            records.SetPointing(kPointing);
            expected.clear();
            break;
        }
      }
      ExpectReadsBack(records, expected, what);
      if (c.mostBytes > 0) {
        EXPECT_LE(records.MemoryBytes(), c.mostBytes) << what;
      }
      frame_differences::UsePath(best);
    }
  }
}

// Time stamps are kept end to end in blocks: texts of every length, one
// longer than a block and empty ones among them, read back exactly, also
// after a Clear.
TEST(RecordsTest, TimeStampsReadBackExactlyAcrossTheirBlocks) {
  const auto TextOf = [](int i) {
    if (i == 3000) return std::string(70'000, 'L');  // more than a block of them
    std::string text(static_cast<std::size_t>(i * 37 % 120), static_cast<char>('a' + i % 26));
    if (!text.empty()) text.back() = static_cast<char>('0' + i % 10);
    return text;
  };
  Records records;
  for (int round = 0; round < 2; ++round) {
    records.Clear();
    for (int i = 1; i <= 9000; ++i) {
      records.SetUtc(TextOf(i));
      records.Append(test::Bytes{1, 2, 3});
    }
    ASSERT_EQ(records.RecordCount(), 9000);
    int wrong = 0;
    for (int i = 1; i <= 9000; ++i) wrong += records.At(i).Utc() == TextOf(i) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << "round " << round;
  }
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

// Frames kept as differences are read, whole and by field, while the writer
// stores the next ones right after them (the threaded tests run this under
// ThreadSanitizer: nothing may read past a record's bytes).
TEST(RecordsTest, ReaderSeesFramesKeptAsDifferencesWhileTheWriterAppends) {
  constexpr int kRecords = 30'000;  // past a block of the arena
  const auto FrameOf = [](int k) { return differences::ChangedEvery(differences::Frame(261), 0, 2, k); };
  Records records;
  std::thread writer([&] {
    for (int k = 0; k < kRecords; ++k) records.Append(FrameOf(k));
  });
  std::int64_t wrong = 0;
  std::vector<double> column;
  for (std::int64_t seen = 0; seen < kRecords;) {
    const std::int64_t count = records.RecordCount();
    for (; seen < count; ++seen) {
      const TelemetryRecord record = records.At(seen + 1);
      wrong += std::ranges::equal(record.Frame(), FrameOf(static_cast<int>(seen))) ? 0 : 1;
    }
    if (count > 0) {
      column.resize(static_cast<std::size_t>(count));
      records.CopyChannel(kDefaultChartChannel, 1, column);
      const test::Bytes last = FrameOf(static_cast<int>(count - 1));
      wrong += column.back() == DecodeChannel(last, ChannelTable[kDefaultChartChannel], {}) ? 0 : 1;
    }
  }
  writer.join();
  EXPECT_EQ(wrong, 0);
}

// Past 8 MiB of frames the store makes pages resident ahead on a thread of
// its own: records read back whole while it runs, a Clear stops it and the
// store grows again, and the store ends with pages still being supplied.
TEST(RecordsTest, LargeStoreReadsBackWhilePagesAreSuppliedAhead) {
  constexpr int kRecords = 300'000;  // 514 stored bytes each: 147 MiB of frames
  const auto FrameOf = [](int i) {
    test::Bytes frame(512, static_cast<std::uint8_t>(i * 7));
    std::memcpy(frame.data(), &i, sizeof i);
    return frame;
  };
  const auto NumberIn = [](const TelemetryRecord& record) {
    int i = 0;
    std::memcpy(&i, record.Frame().data(), sizeof i);
    return record.Frame()[511] == static_cast<std::uint8_t>(i * 7) ? i : -1;
  };
  Records records;
  const auto Fill = [&] {
    for (int i = 1; i <= kRecords; ++i) records.Append(FrameOf(i));
  };
  std::int64_t wrong = 0;
  std::thread reader([&] {
    for (std::int64_t seen = 0; seen < kRecords;)
      for (const std::int64_t count = records.RecordCount(); seen < count; ++seen)
        wrong += NumberIn(records.At(seen + 1)) != seen + 1 ? 1 : 0;
  });
  Fill();
  reader.join();
  EXPECT_EQ(wrong, 0);

  records.Clear();
  EXPECT_EQ(records.RecordCount(), 0);
  Fill();
  ASSERT_EQ(records.RecordCount(), kRecords);
  for (const int n : {1, kRecords / 2, kRecords}) EXPECT_EQ(NumberIn(records.At(n)), n);
}

}  // namespace
}  // namespace corvane
