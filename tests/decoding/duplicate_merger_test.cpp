// The duplicate index on its own: which frame repeats which record, with
// frames compared whole, also past the positions a record stores, whether
// the records' frames are in a store, read again from their log, or kept
// in memory for a decode without a store.
#include "duplicate_merger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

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

// A log in a file for the length of a test.
class LogFile {
 public:
  explicit LogFile(const Bytes& bytes)
      : path_((std::filesystem::temp_directory_path() /
               ("corvane_merger_" + std::to_string(::getpid()) + "_" + std::to_string(++made_) + ".kss"))
                  .string()) {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~LogFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  static inline int made_ = 0;
  std::string path_;
};

// Where the merger finds the records it compares frames with.
enum class Remembered { InStore, InLog, InMemory };
constexpr Remembered kEveryWay[] = {Remembered::InStore, Remembered::InLog, Remembered::InMemory};
const char* Name(Remembered how) {
  return how == Remembered::InStore ? "in a store" : how == Remembered::InLog ? "in the log" : "in memory";
}

// A merge as a decode runs it: Find, then the record kept, then Remember.
// Frames come from the log at `logPath`; "in memory" names an input that is
// no file, whose frames are kept.
class Merge {
 public:
  Merge(Remembered how, const std::string& logPath) : how_(how) {
    if (how == Remembered::InStore) {
      merger_.emplace();
      return;
    }
    merger_.emplace(logged_);
    merger_->BeginInput(how == Remembered::InLog ? logPath : "tnc.example:8001");
  }
  DuplicateMerger& Merger() { return *merger_; }
  Records& Store() { return records_; }
  std::int64_t Find(const Frame& frame, std::string_view utc) {
    return how_ == Remembered::InStore ? merger_->Find(records_, frame, utc) : merger_->Find(frame, utc);
  }
  void Remember(const Frame& frame, std::string_view utc, std::int64_t record) {
    if (how_ != Remembered::InStore) return merger_->Remember(frame, record, utc, true);
    records_.SetUtc(utc);
    records_.Append(frame.bytes);
    merger_->Remember(frame, record);
  }

 private:
  Remembered how_;
  Records records_;
  LoggedFrames logged_;
  std::optional<DuplicateMerger> merger_;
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
    const Bytes log = test::Concat({test::Kiss(c.first), test::Kiss(c.second)});
    const LogFile file(log);
    const Frames frames(log);
    ASSERT_EQ(frames.frames.size(), 2u) << c.what;
    for (const Remembered how : kEveryWay) {
      Merge merge(how, file.Path());
      EXPECT_EQ(merge.Find(frames.frames[0], c.firstUtc), 0) << c.what;
      merge.Remember(frames.frames[0], c.firstUtc, 1);
      EXPECT_EQ(merge.Find(frames.frames[1], c.secondUtc), c.repeats ? 1 : 0) << c.what << ", " << Name(how);
    }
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

// Decoded as a decode does it, after five records that are not in the
// index, with long frames that differ only past the stored positions: the
// table made for a few records is rebuilt from the records' frames several
// times and still tells every frame apart.
TEST(DuplicateMerger, RebuildsTheIndexFromTheRecordsFrames) {
  constexpr int kDistinct = 3000;
  const Bytes long600 = test::DataFrame("QT7ORB", 0x62, 0, 600);
  Bytes log;
  for (int i = 0; i < kDistinct; ++i) {
    const auto low = static_cast<std::uint8_t>(i), high = static_cast<std::uint8_t>(i >> 8);
    const Bytes frame = i % 2 == 0 ? WithPosition(WithPosition(test::DataFrame(), 100, low), 101, high)
                                   : WithPosition(WithPosition(long600, 551, low), 552, high);
    log = test::Concat({log, test::Kiss(frame)});
  }
  const LogFile file(log);
  const Frames frames(log);
  ASSERT_EQ(frames.frames.size(), static_cast<std::size_t>(kDistinct));
  for (const Remembered how : kEveryWay) {
    Merge merge(how, file.Path());
    merge.Store().SetUtc(kNoon);
    for (int i = 0; i < 5; ++i) merge.Store().Append(frames.frames[0].bytes);
    merge.Merger().ExpectLogBytes(100 * DuplicateMerger::kLeastLogBytesPerRecord);
    std::int64_t record = 5;
    for (const Frame& frame : frames.frames) {
      ASSERT_EQ(merge.Find(frame, kNoon), 0) << Name(how);
      merge.Remember(frame, kNoon, ++record);
    }
    for (int i = 0; i < kDistinct; ++i)
      ASSERT_EQ(merge.Find(frames.frames[static_cast<std::size_t>(i)], kNoon), i + 6) << i << ", " << Name(how);
  }
}

// A log cut short after its frames were read: the records whose frames it
// no longer holds are repeated by no frame; the others still are.
TEST(DuplicateMerger, ALogCutShortHoldsNoFrameToRepeat) {
  const Bytes first = WithPosition(test::DataFrame(), 100, 1), second = WithPosition(test::DataFrame(), 100, 2);
  const Bytes firstKiss = test::Kiss(first);
  const Bytes log = test::Concat({firstKiss, test::Kiss(second)});
  const LogFile file(log);
  const Frames frames(log);
  Merge merge(Remembered::InLog, file.Path());
  merge.Remember(frames.frames[0], kNoon, 1);
  merge.Remember(frames.frames[1], kNoon, 2);
  std::filesystem::resize_file(file.Path(), firstKiss.size() + 10);
  EXPECT_EQ(merge.Find(frames.frames[0], kNoon), 1);
  EXPECT_EQ(merge.Find(frames.frames[1], kNoon), 0);
}

}  // namespace
}  // namespace corvane
