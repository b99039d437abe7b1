// Command-9 frames of exactly 8 bytes in the time range are gr-satellites'
// binary time stamps; every other command-9 frame stays a pointing record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "input_feed.h"
#include "log_decoder.h"
#include "test_frames.h"
#include "utc_time.h"

namespace corvane {
namespace {

using test::Bytes;

// Command 9 and the time's bytes, most significant first: its lowest `size`
// bytes when fewer than 8, followed by zeros when more.
Bytes StampFrame(std::uint64_t ms, std::size_t size = 8) {
  // Command 9 first, then the time's bytes most significant first.
  Bytes frame{9};
  // For size 7 the loop writes bytes 6 down to 0, dropping the highest byte; for 8 or more it
  // writes all eight.
  for (int i = static_cast<int>(std::min<std::size_t>(size, 8)) - 1; i >= 0; --i)
    frame.push_back(static_cast<std::uint8_t>(ms >> (8 * i)));
  // Grows the frame only when size is over 8: size 9 gives nine time bytes after the command, the
  // last a zero; otherwise the frame already has size + 1 bytes.
  frame.resize(size + 1, 0x00);
  return frame;
}

// Each case's frame sits between a pointing record with a time and a data frame, so the data
// frame's record shows what the case's frame did to the time and pointing numbers.
TEST(BinaryTimeStamp, CommandNineContents) {
  struct Case {
    const char* what;
    Bytes frame;
    std::string utc;  // of the record after it; "" for an emptied time stamp
    double azimuth;   // of that record: the pointing numbers stay for a stamp
  };
  // Eight bytes in range replace the time and keep azimuth 1.5; out of range, of another size, or
  // printable text without a time, the frame empties the time. Only the last case reads as
  // pointing numbers, changing azimuth to 7 and illumination to 0.
  const Case cases[] = {
      {"first millisecond of 1990", StampFrame(kFirstStampMs), " 1990-01-01 00:00:00.000 UTC", 1.5},
      {"last millisecond before 2100", StampFrame(kEndStampMs - 1), " 2099-12-31 23:59:59.999 UTC", 1.5},
      {"C0 and DB escaped inside", StampFrame(0x000001C0DB000000), " 2031-02-02 17:25:58.912 UTC", 1.5},
      {"C0 DB C0 DB at the end", StampFrame(0x0000018DDBC0C0DB), " 2024-02-24 15:34:19.099 UTC", 1.5},
      {"just before 1990", StampFrame(kFirstStampMs - 1), "", 1.5},
      {"2100 itself", StampFrame(kEndStampMs), "", 1.5},
      {"7 bytes", StampFrame(kFirstStampMs + 5, 7), "", 1.5},
      {"9 bytes", StampFrame(kFirstStampMs + 5, 9), "", 1.5},
      {"8 printable characters", test::PointingFrame("12345678"), "", 1.5},
      {"8 printable characters with UTC", test::PointingFrame("UTC;7;2;"), "UTC;7;2;", 7},
  };
  for (const Case& c : cases) {
    Records records;
    LogDecoder decoder(records);
    InputFeed feed(decoder, "stamps.kss", InputForm::Kiss);
    feed.Feed(test::Kiss(test::PointingFrame("Time: 2026-12-13 01:23:45.678 UTC;1.5;2;3")));
    feed.Feed(test::Kiss(c.frame));
    feed.Feed(test::Kiss(test::DataFrame()));
    const FileSummary summary = feed.End();
    // Only the data frame makes a record, and both command-9 frames count as pointing records, a
    // time stamp included.
    ASSERT_EQ(records.RecordCount(), 1) << c.what;
    EXPECT_EQ(records.At(1).Utc(), c.utc) << c.what;
    EXPECT_EQ(records.At(1).Azimuth(), c.azimuth) << c.what;
    EXPECT_EQ(records.At(1).Illumination(), c.azimuth == 7 ? 0 : 3) << c.what;
    EXPECT_EQ(summary.pointingRecords, 2u) << c.what;
  }
}

TEST(BinaryTimeStamp, GrSatellitesKissFile) {
  // Every data frame after a command-9 frame of its reception time.
  Bytes log;
  for (std::uint64_t i = 0; i < 3; ++i) {
    Bytes frame = test::DataFrame();
    // A different value in positions 167 and 168 of each frame makes the three frames differ.
    test::Put(frame, 167, {static_cast<std::uint8_t>(i), 0x00});
    // Stamps 5001 ms apart: the third is 10'002 ms after 11:13:20.000, which gives 11:13:30.002.
    log = test::Concat({log, test::Kiss(StampFrame(1686050000000 + i * 5001)), test::Kiss(frame)});
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "corvane_grsat_test.kss";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
  Records records;
  LogDecoder decoder(records);
  const FileSummary summary = DecodeFile(decoder, path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(summary.form, InputForm::Kiss);
  // The six frames are the three stamps and the three data frames.
  EXPECT_EQ(summary.frames, 6u);
  ASSERT_EQ(records.RecordCount(), 3);
  EXPECT_EQ(records.At(1).Utc(), " 2023-06-06 11:13:20.000 UTC");
  EXPECT_EQ(records.At(3).Utc(), " 2023-06-06 11:13:30.002 UTC");
  // A stamp carries no pointing numbers, so azimuth stays 0.
  EXPECT_EQ(records.At(3).Azimuth(), 0);
}

TEST(UtcTime, TextsAndTheirValues) {
  EXPECT_EQ(UtcRecordText(0), " 1970-01-01 00:00:00.000 UTC");
  EXPECT_EQ(UtcRecordText(951782400000), " 2000-02-29 00:00:00.000 UTC");  // a leap day of a century year
  EXPECT_EQ(UtcRecordText(-1), " 1969-12-31 23:59:59.999 UTC");
  // A leading space, 23 characters of date and time, and " UTC" make 28.
  EXPECT_EQ(UtcRecordText(0).size(), 28u);
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // Fractions are cut to milliseconds (.123456 gives 123), only a zero offset is accepted, and
  // 1900 has no leap day.
  const Case cases[] = {
      {"2024-03-10 09:53:03", 1710064383000},  {"2024-03-10T09:53:03Z", 1710064383000},
      {"2024-03-10T09:53:03.25Z", 1710064383250}, {"2024-03-10T09:53:03.123456+00:00", 1710064383123},
      {"2000-02-29 00:00:00", 951782400000},   {"1900-02-29 00:00:00", std::nullopt},
      {"2024-03-10 24:00:00", std::nullopt},   {"2024-03-10 09:53", std::nullopt},
      {"2024-03-10 09:53:03 ", std::nullopt},  {"2024-03-10T09:53:03+02:00", std::nullopt},
      {"2024-3-10 09:53:03", std::nullopt},    {"2024-03-10 09:53:03.", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUtc(c.text), c.ms) << c.text;
  // FindUtc finds a time inside longer text, as well as in the text UtcRecordText writes.
  EXPECT_EQ(FindUtc("Time: 2026-12-13 01:23:45.678 UTC;1;2;3"), 1797125025678);
  EXPECT_EQ(FindUtc(UtcRecordText(1797125025678)), 1797125025678);
  EXPECT_EQ(FindUtc("t UTC;1;2;3"), std::nullopt);
}

}  // namespace
}  // namespace corvane
