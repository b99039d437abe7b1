// The duplicate index on its own: which frame repeats which record, with
// frames compared whole, also past the positions a record stores.
#include "duplicate_merger.h"

#include <gtest/gtest.h>

#include <deque>

#include "test_frames.h"

namespace corvane {
namespace {

using test::Bytes;

// The frames a reader hands on, with their stored bytes kept.
class Frames : public FrameHandler {
 public:
  explicit Frames(const Bytes& log) {
    KissReader reader;
    reader.Feed(log, *this);
    reader.Finish(*this);
  }
  void OnFrame(const Frame& frame) override {
    const Bytes& stored = stored_.emplace_back(frame.bytes.begin(), frame.bytes.end());
    Frame kept = frame;
    kept.bytes = stored;
    frames.push_back(kept);
  }
  std::vector<Frame> frames;

 private:
  std::deque<Bytes> stored_;
};

Bytes WithPosition(Bytes frame, int position, std::uint8_t byte) {
  test::Put(frame, position, {byte});
  return frame;
}

Bytes WithMore(Bytes frame, std::uint8_t byte) {
  frame.push_back(byte);
  return frame;
}

constexpr char kNoon[] = " 2024-05-01 12:00:00.000 UTC";

TEST(DuplicateMerger, RepeatsOnlyWholeFramesWithinThirtySeconds) {
  const Bytes beacon = test::DataFrame();
  const Bytes long600 = test::DataFrame("QT7ORB", 0x62, 0, 600);
  const Bytes long511 = test::DataFrame("QT7ORB", 0x62, 0, 511);
  struct Case {
    const char* what;
    Bytes first, second;  // a frame's positions, KISS-escaped when logged
    const char* firstUtc;
    const char* secondUtc;
    bool repeats;
  };
  const Case cases[] = {
      {"the same frame", beacon, beacon, kNoon, kNoon, true},
      {"30 s later", beacon, beacon, kNoon, " 2024-05-01 12:00:30.000 UTC", true},
      {"30.001 s later", beacon, beacon, kNoon, " 2024-05-01 12:00:30.001 UTC", false},
      {"30 s earlier", beacon, beacon, kNoon, " 2024-05-01 11:59:30.000 UTC", true},
      {"31 s earlier", beacon, beacon, kNoon, " 2024-05-01 11:59:29.000 UTC", false},
      {"neither has a time stamp", beacon, beacon, "", "", true},
      {"only the first has one", beacon, beacon, kNoon, "no time here", true},
      {"a byte differs", beacon, WithPosition(beacon, 200, 0x77), kNoon, kNoon, false},
      {"one more byte", beacon, WithMore(beacon, 0x00), kNoon, kNoon, false},
      {"600-byte frames alike", long600, long600, kNoon, kNoon, true},
      {"600-byte frames differing at 551", long600, WithPosition(long600, 551, 0x01), kNoon, kNoon, false},
      // The 512 stored positions are alike: the first ends in its closing
      // FEND, the second in an escaped FEND byte.
      {"a 511-byte frame and one more byte", long511, WithMore(long511, kFend), kNoon, kNoon, false},
  };
  for (const Case& c : cases) {
    const Frames frames(test::Concat({test::Kiss(c.first), test::Kiss(c.second)}));
    ASSERT_EQ(frames.frames.size(), 2u) << c.what;
    Records records;
    DuplicateMerger merger;
    EXPECT_EQ(merger.Find(records, frames.frames[0], c.firstUtc), 0) << c.what;
    records.SetUtc(c.firstUtc);
    records.Append(frames.frames[0].bytes);
    merger.Remember(frames.frames[0], 1);
    EXPECT_EQ(merger.Find(records, frames.frames[1], c.secondUtc), c.repeats ? 1 : 0) << c.what;
  }
}

// Many records: the index grows many times and still finds every frame,
// the record of its time when the frame was sent again an hour later, and
// nothing when it is not near either.
TEST(DuplicateMerger, FindsEveryFrameAsTheIndexGrows) {
  constexpr int kDistinct = 2500;
  Bytes log;
  for (int i = 0; i < kDistinct; ++i)
    log = test::Concat({log, test::Kiss(WithPosition(WithPosition(test::DataFrame(), 100, static_cast<std::uint8_t>(i)),
                                                     101, static_cast<std::uint8_t>(i >> 8)))});
  const Frames frames(log);
  ASSERT_EQ(frames.frames.size(), static_cast<std::size_t>(kDistinct));
  Records records;
  DuplicateMerger merger;
  const char* const hours[] = {" 2024-05-01 12:00:00.000 UTC", " 2024-05-01 13:00:00.000 UTC"};
  for (int i = 0; i < 2 * kDistinct; ++i) {
    const Frame& frame = frames.frames[static_cast<std::size_t>(i % kDistinct)];
    records.SetUtc(hours[i / kDistinct]);
    records.Append(frame.bytes);
    merger.Remember(frame, i + 1);
  }
  for (int i = 0; i < kDistinct; ++i) {
    const Frame& frame = frames.frames[static_cast<std::size_t>(i)];
    ASSERT_EQ(merger.Find(records, frame, " 2024-05-01 12:00:10.000 UTC"), i + 1);
    ASSERT_EQ(merger.Find(records, frame, " 2024-05-01 13:00:10.000 UTC"), i + 1 + kDistinct);
    ASSERT_EQ(merger.Find(records, frame, " 2024-05-01 14:00:00.000 UTC"), 0);
  }
  const std::int64_t anywhere = merger.Find(records, frames.frames[7], "");  // no time: either record of it
  EXPECT_TRUE(anywhere == 8 || anywhere == 8 + kDistinct) << anywhere;
  EXPECT_THROW(merger.Remember(frames.frames[0], 3), std::invalid_argument);  // not the next record
}

// Decoded as a decode does it (Find, then store, then Remember), in a store
// that already held records, with long frames that differ only past the
// stored positions: the table made for a few records is rebuilt from the
// store several times and still tells every frame apart.
TEST(DuplicateMerger, RebuildsTheIndexFromTheStore) {
  constexpr int kDistinct = 3000;
  const Bytes long600 = test::DataFrame("QT7ORB", 0x62, 0, 600);
  Bytes log;
  for (int i = 0; i < kDistinct; ++i) {
    const auto low = static_cast<std::uint8_t>(i), high = static_cast<std::uint8_t>(i >> 8);
    const Bytes frame = i % 2 == 0 ? WithPosition(WithPosition(test::DataFrame(), 100, low), 101, high)
                                   : WithPosition(WithPosition(long600, 551, low), 552, high);
    log = test::Concat({log, test::Kiss(frame)});
  }
  const Frames frames(log);
  ASSERT_EQ(frames.frames.size(), static_cast<std::size_t>(kDistinct));
  Records records;
  records.SetUtc(kNoon);
  for (int i = 0; i < 5; ++i) records.Append(frames.frames[0].bytes);  // before the merge: not in the index
  DuplicateMerger merger;
  merger.ExpectLogBytes(100 * DuplicateMerger::kLeastLogBytesPerRecord);
  for (const Frame& frame : frames.frames) {
    ASSERT_EQ(merger.Find(records, frame, kNoon), 0);
    records.Append(frame.bytes);
    merger.Remember(frame, records.RecordCount());
  }
  for (int i = 0; i < kDistinct; ++i)
    ASSERT_EQ(merger.Find(records, frames.frames[static_cast<std::size_t>(i)], kNoon), i + 6) << i;
}

}  // namespace
}  // namespace corvane
