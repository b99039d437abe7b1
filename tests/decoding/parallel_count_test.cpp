#include "input_feed.h"
#include "parallel_count.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kiss_reader.h"
#include "test_frames.h"

namespace corvane {
namespace {

using test::Bytes;

FileSummary OneDecode(const Bytes& log) {
  LogDecoder decoder(static_cast<DecodeObserver*>(nullptr));
  InputFeed feed(decoder, "log", InputForm::Kiss);
  feed.Feed(log);
  return feed.End();
}

void ExpectSameCounts(const FileSummary& parts, const FileSummary& whole, const std::string& where) {
  EXPECT_EQ(parts.bytes, whole.bytes) << where;
  EXPECT_EQ(parts.frames, whole.frames) << where;
  EXPECT_EQ(parts.pointingRecords, whole.pointingRecords) << where;
  EXPECT_EQ(parts.records, whole.records) << where;
  EXPECT_EQ(parts.cutOffFrames, whole.cutOffFrames) << where;
  EXPECT_EQ(parts.rejectedFrames, whole.rejectedFrames) << where;
  EXPECT_EQ(parts.bytesBeforeFirstFend, whole.bytesBeforeFirstFend) << where;
  EXPECT_EQ(parts.brokenEscapes, whole.brokenEscapes) << where;
}

// Bytes before the first FEND, escapes of both kinds and a broken one,
// escapes before the source address (a count reads that address in the
// frame's first positions), pointing records, empty frames, a frame of
// another station, short frames, and a frame cut off by the end.
Bytes ProblemLog() {
  Bytes escaped = test::DataFrame();
  test::Put(escaped, 167, {kFend, kFesc, kFend});
  Bytes escapedEarly = test::DataFrame();
  test::Put(escapedEarly, 3, {kFend, kFesc});
  Bytes broken = test::Kiss(test::DataFrame());
  broken.insert(broken.begin() + 50, {kFesc, 0x41});
  Bytes cut = test::Kiss(test::DataFrame());
  cut.resize(cut.size() / 2);
  return test::Concat({{0x01, 0x02}, test::Kiss(test::PointingFrame("a UTC;1;2;3")), test::Kiss(escaped),
                       {kFend, kFend}, test::Kiss(test::DataFrame("OTHER")), broken,
                       test::Kiss(test::PointingFrame("no stamp")), test::Kiss({0x00, 0x01}),
                       test::Kiss(escapedEarly), test::Kiss({0x00, kFesc}), test::Kiss(escaped), cut});
}

// Cut at every FEND, and at every pair of FENDs, the parts count what one
// decode of the whole log counts.
TEST(ParallelCount, EveryCutGivesTheCountsOfOneDecode) {
  const Bytes log = ProblemLog();
  const FileSummary whole = OneDecode(log);
  ASSERT_GT(whole.records, 0u);
  ASSERT_GT(whole.brokenEscapes, 0u);
  ASSERT_GT(whole.cutOffFrames, 0u);
  std::vector<std::size_t> fends;
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i] == kFend) fends.push_back(i);
  for (const std::size_t a : fends) {
    ExpectSameCounts(CountInParts(log, std::vector{a}, "log"), whole, "cut at " + std::to_string(a));
    for (const std::size_t b : fends) {
      if (b > a) ExpectSameCounts(CountInParts(log, std::vector{a, b}, "log"), whole, "cuts at " + std::to_string(a) + ", " + std::to_string(b));
    }
  }
}

TEST(ParallelCount, CutPointsAreFendsAtEvenShares) {
  const Bytes log = ProblemLog();
  for (const int parts : {2, 3, 8}) {
    const std::vector<std::size_t> cuts = CutPoints(log, parts);
    EXPECT_LE(cuts.size(), static_cast<std::size_t>(parts - 1));
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      EXPECT_EQ(log[cuts[i]], kFend);
      if (i > 0) {
        EXPECT_GT(cuts[i], cuts[i - 1]);
      }
    }
  }
  EXPECT_TRUE(CutPoints(Bytes(100, 0x41), 2).empty());
}

// The file is counted in two parts when it is big enough and a KISS log; a
// frame export or a small log is left to the usual decode.
TEST(ParallelCount, BigKissLogFileIsCountedLikeOneDecode) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvane_parallel_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Bytes log;
  for (int i = 0; i < 200; ++i) log = test::Concat({log, ProblemLog()});
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  const std::string kiss = write("log.kss", log);
  LogDecoder decoder(static_cast<DecodeObserver*>(nullptr));
  const FileSummary whole = DecodeFile(decoder, kiss);
  const std::optional<FileSummary> counted = CountBigLogFile(kiss, 0);
  ASSERT_TRUE(counted.has_value());
  ExpectSameCounts(*counted, whole, kiss);
  EXPECT_EQ(counted->path, kiss);
  EXPECT_FALSE(CountBigLogFile(kiss).has_value());  // below the size worth two cores
  const std::string text = "2024-03-10 09:53:03|QA2G|8A\n";
  EXPECT_FALSE(CountBigLogFile(write("export.txt", Bytes(text.begin(), text.end())), 0).has_value());
  EXPECT_FALSE(CountBigLogFile((dir / "missing.kss").string(), 0).has_value());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvane
