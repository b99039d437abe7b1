/*
 * Tests the limits code end to end: parsing limits text into a LimitSet while collecting per-line
 * problems, reading several files in order, checking one value against a channel's four limits,
 * scanning a record store for records out of limits, and writing the report lines. Stores are
 * built either by FillStore below or by the shared fixture, whose record 1 and record 2 values
 * drive the report test. Tests that touch the disk use a temporary folder named with the process
 * id and remove it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <limits>
#include <sstream>

#include "export_fixture.h"
#include "fifo_guard.h"
#include "limit_scan.h"
#include "limits_file.h"
#include "limits_report.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
// Slot indexes into the store's Values array; ExpectLimits takes NaN in `want` to mean the limit
// is unset.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kBatt0Volt = 33;
constexpr int kBatt0Curr = 34;
constexpr int kSp1Temp = 19;

// Set limits equal (NaN counts as equal to NaN: both unset).
void ExpectLimits(const ChannelLimits& got, std::array<double, 4> want, int line) {
  // Same order as a limits line, NAME=LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED; `line` only labels
  // failure messages.
  const std::array<double, 4> parts{got.lowRed, got.lowYellow, got.highYellow, got.highRed};
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(parts[i])) << "line " << line << " part " << i;
    else
      EXPECT_EQ(parts[i], want[i]) << "line " << line << " part " << i;
  }
}

TEST(LimitsFileTest, GoodLinesApplyAndBadLinesAreReportedByLine) {
  const std::string text =
      "# comment\n"                                 // 1
      "\n"                                          // 2
      "Batt0 Volt = 3.3;3.5;4.2;4.25\r\n"           // 3 CR LF, blanks around
      "batt0 curr=;-500;;600\n"                     // 4 any case, empty parts
      "SP1 Temp=;;;\n"                              // 5 no limit at all
      "Batt9 Volt=1;2;3;4\n"                        // 6 unknown channel
      "Batt1 Volt=1;2;3\n"                          // 7 three parts
      "Batt1 Curr=1;2;3;4;\n"                       // 8 five parts
      "Batt2 Volt=1;two;3;4\n"                      // 9 not a number
      "Batt2 Curr=1;3;2;4\n"                        // 10 out of order
      "Batt3 Volt=nan;;;\n"                         // 11 not finite
      "Batt3 Curr 1;2;3;4\n"                        // 12 no "="
      "RTC=1;2;3;4\n"                               // 13 a slot without a value
      "Batt4 Volt=+1.5;1.5; 2 ;2\n"                 // 14 equal limits are in order
      "Batt0 Volt=3;;;4\n";                         // 15 the last line wins
  LimitSet limits;
  std::vector<LimitsProblem> problems;
  ParseLimitsText(text, "limits.ini", limits, problems);

  ExpectLimits(limits.Of(kBatt0Volt), {3, kNaN, kNaN, 4}, 15);
  ExpectLimits(limits.Of(kBatt0Curr), {kNaN, -500, kNaN, 600}, 4);
  ExpectLimits(limits.Of(41), {1.5, 1.5, 2, 2}, 14);
  EXPECT_EQ(limits.Limited(), (std::vector<int>{kBatt0Volt, kBatt0Curr, 41}));

  // Problems are expected in line order, one per bad line; each reason is matched as a substring,
  // while Text() must start with the file name and line.
  const std::vector<std::pair<int, std::string>> expected = {
      {6, "no channel is named \"Batt9 Volt\""},
      {7, "has 3"},
      {8, "has 5"},
      {9, "\"two\" is not a number"},
      {10, "out of order"},
      {11, "\"nan\" is not a number"},
      {12, "not a line NAME="},
      {13, "no channel is named \"RTC\""},
  };
  ASSERT_EQ(problems.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(problems[i].line, expected[i].first);
    EXPECT_NE(problems[i].Text().find("limits.ini:" + std::to_string(expected[i].first) + ": "), std::string::npos);
    EXPECT_NE(problems[i].reason.find(expected[i].second), std::string::npos) << problems[i].Text();
  }
}

// Blanks and tabs around a name or a part do not count, nor does a byte
// order mark at the start of the file.
TEST(LimitsFileTest, TabsAroundNamesAndALeadingByteOrderMarkAreAccepted) {
  // A tab before '=', a byte order mark, blanks and tabs around every part with CR LF, and a BOM
  // followed by a comment with no newline after the last line.
  for (const std::string text : {"Batt0 Volt\t=3;;;4\n", "\xEF\xBB\xBF" "Batt0 Volt=3;;;4\n", "\tBatt0 Volt \t= 3\t;;; 4 \r\n",
                                 "\xEF\xBB\xBF# limits\r\nBatt0 Volt=3;;;4"}) {
    LimitSet limits;
    std::vector<LimitsProblem> problems;
    ParseLimitsText(text, "limits.ini", limits, problems);
    EXPECT_TRUE(problems.empty()) << problems.front().Text();
    ExpectLimits(limits.Of(kBatt0Volt), {3, kNaN, kNaN, 4}, 1);
  }
}

// A limits file that is a FIFO or a folder is told by name and reason, and
// reading it does not wait for a FIFO's writer.
TEST(LimitsFileTest, OnlyRegularFilesAreRead) {
  const fs::path dir = fs::temp_directory_path() / ("corvane_limits_kinds_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder.ini");
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"fifo.ini", "not a regular file"}, Case{"folder.ini", "Is a directory"}}) {
    const std::string path = (dir / c.name).string();
    // If ReadLimitsFiles opened the FIFO and blocked waiting for a writer, the guard fails the
    // test after 5 s and unblocks it instead of hanging.
    const LimitsRead read = test::WithoutWaitingForAWriter(path, [&] { return ReadLimitsFiles({path}); });
    EXPECT_TRUE(read.filesRead.empty());
    ASSERT_EQ(read.problems.size(), 1u);
    // Each problem has no line number, only the path and the reason.
    EXPECT_EQ(read.problems[0].Text(), path + ": " + c.reason);
  }
  fs::remove_all(dir);
}

TEST(LimitsFileTest, LaterFileReplacesAChannelAndMissingFilesArePassedOver) {
  const fs::path dir = fs::temp_directory_path() / ("corvane_limits_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "program.ini") << "Batt0 Volt=3;;;4\nBatt0 Curr=;;;100\n";
  std::ofstream(dir / "user.ini") << "Batt0 Curr=;;;200\nbad line\n";
  // missing.ini gives neither a problem nor an entry in filesRead, hence 2 files read and a single
  // problem.
  const LimitsRead read =
      ReadLimitsFiles({(dir / "program.ini").string(), (dir / "missing.ini").string(), (dir / "user.ini").string()});
  // The folder can go before the checks: everything read is already held in `read`.
  fs::remove_all(dir);
  ExpectLimits(read.limits.Of(kBatt0Volt), {3, kNaN, kNaN, 4}, 1);
  // user.ini replaces Batt0 Curr as a whole; Batt0 Volt keeps program.ini's limits because
  // user.ini does not name it.
  ExpectLimits(read.limits.Of(kBatt0Curr), {kNaN, kNaN, kNaN, 200}, 1);
  EXPECT_EQ(read.filesRead.size(), 2u);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].Text(), (dir / "user.ini").string() + ":2: not a line NAME=LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED");
}

TEST(LimitsFileTest, DefaultLimitsReadWithoutProblems) {
  LimitSet limits;
  std::vector<LimitsProblem> problems;
  ParseLimitsText(DefaultLimitsText(), "limits.ini", limits, problems);
  EXPECT_TRUE(problems.empty()) << problems.front().Text();
  // 8 * 2 + 5 + 2 + 5 is 28 channels with at least one limit in the default text.
  EXPECT_EQ(limits.Limited().size(), 8u * 2 + 5 + 2 + 5);
}

// A value on a yellow limit is still within (2 and 8); on a red limit it is yellow (1 and 9); only
// strictly past a red limit is it red. NaN is red whenever some limit is set, but not for a
// channel with none.
TEST(ChannelLimitsTest, ValuesAreCheckedAgainstTheLimits) {
  const ChannelLimits all{1, 2, 8, 9};
  const ChannelLimits highOnly{kNaN, kNaN, 8, kNaN};
  struct Case {
    const ChannelLimits& limits;
    double value;
    LimitLevel level;
    LimitCrossed crossed;
  };
  const Case cases[] = {
      {all, 5, LimitLevel::Within, LimitCrossed::None},
      {all, 2, LimitLevel::Within, LimitCrossed::None},  // exactly on a limit is within
      {all, 8, LimitLevel::Within, LimitCrossed::None},
      {all, 1, LimitLevel::Yellow, LimitCrossed::LowYellow},
      {all, 1.999, LimitLevel::Yellow, LimitCrossed::LowYellow},
      {all, 0.999, LimitLevel::Red, LimitCrossed::LowRed},
      {all, 9, LimitLevel::Yellow, LimitCrossed::HighYellow},
      {all, 9.001, LimitLevel::Red, LimitCrossed::HighRed},
      {all, kInf, LimitLevel::Red, LimitCrossed::HighRed},
      {all, -kInf, LimitLevel::Red, LimitCrossed::LowRed},
      {all, kNaN, LimitLevel::Red, LimitCrossed::NotANumber},
      {highOnly, -1e9, LimitLevel::Within, LimitCrossed::None},
      {highOnly, 8.5, LimitLevel::Yellow, LimitCrossed::HighYellow},
      {highOnly, kNaN, LimitLevel::Red, LimitCrossed::NotANumber},
      {ChannelLimits{}, kNaN, LimitLevel::Within, LimitCrossed::None},  // no limits: nothing to flag
  };
  for (const Case& c : cases) {
    const LimitCheck check = CheckValue(c.limits, c.value);
    EXPECT_EQ(check.level, c.level) << c.value;
    EXPECT_EQ(check.crossed, c.crossed) << c.value;
  }
}

// A store of `count` records with Batt0 Volt 4 everywhere except `odd`, and
// a NaN SP1 Temp in record `nanRecord`.
void FillStore(Records& records, std::int64_t count, const std::vector<std::int64_t>& odd, std::int64_t nanRecord) {
  // Records are numbered from 1, and BeginFile must come before the first Append.
  const std::vector<std::uint8_t> frame(259, 0);
  records.BeginFile("/logs/day1.kss");
  for (std::int64_t n = 1; n <= count; ++n) {
    test::Values values{};
    // With TestLimits, 2.5 is below lowRed 3, so red; 4 lies between lowYellow 3.5 and highYellow
    // 4.2, so within.
    values[kBatt0Volt] = std::find(odd.begin(), odd.end(), n) != odd.end() ? 2.5 : 4;
    // The NaN makes record nanRecord anomalous through SP1 Temp only, via NotANumber against
    // highRed 80.
    values[kSp1Temp] = n == nanRecord ? kNaN : 20;
    records.Append(frame, values);
  }
}

LimitSet TestLimits() {
  LimitSet limits;
  limits.Set(kBatt0Volt, {3, 3.5, 4.2, 4.3});
  limits.Set(kSp1Temp, {kNaN, kNaN, kNaN, 80});
  return limits;
}

// The odd records sit at 1023, 1024, 1025 and 2048, on both sides of multiples of 1024, so a scan
// that works in blocks must agree with one record at a time. Inserting 2049 at index 5 keeps
// `expected` ascending: 1, 1023, 1024, 1025, 2048, 2049, 3000.
TEST(LimitScanTest, FindsAnomaliesAcrossBlocksAsRecordByRecordWould) {
  Records records;
  const std::vector<std::int64_t> odd{1, 1023, 1024, 1025, 2048, 3000};
  FillStore(records, 3000, odd, 2049);
  const LimitSet limits = TestLimits();
  std::vector<std::int64_t> expected = odd;
  expected.insert(expected.begin() + 5, 2049);
  EXPECT_EQ(FindAnomalousRecords(records, limits, 1, 3000), expected);
  // Both ends of the range are included: 1024 and 2049 are in the result.
  EXPECT_EQ(FindAnomalousRecords(records, limits, 1024, 2049), (std::vector<std::int64_t>{1024, 1025, 2048, 2049}));

  std::vector<std::int64_t> visited;
  // Returning true keeps the scan going; each anomalous record here has exactly one hit, so the
  // visited records equal `expected`.
  ForEachLimitHit(records, limits, 1, 3000, [&](const LimitHit& hit) {
    visited.push_back(hit.record);
    return true;
  });
  EXPECT_EQ(visited, expected);
  const std::vector<LimitHit> hits = RecordLimitHits(records, limits, 2049);
  // Record 2049's Batt0 Volt is 4, within its limits, so only the NaN SP1 Temp hit is returned.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].channel, kSp1Temp);
  EXPECT_EQ(hits[0].check.crossed, LimitCrossed::NotANumber);
  EXPECT_TRUE(FindAnomalousRecords(records, LimitSet{}, 1, 3000).empty());
}

// With ',' as decimal separator: record 1 Batt0 Volt -0.5 is below lowRed 0, so LOW_RED with limit
// 0. Record 2 Batt0 Volt is unset, so 0, which is below lowYellow 1 but not below 0, so
// LOW_YELLOW. Inf is above 1e300, so HIGH_RED written as 1E+300. A NaN line leaves the Limit field
// empty. Record 1's Atmel_Curr (0) is under its only limit, so it gets no line. Every line ends
// with ';' and CR LF.
TEST(LimitsReportTest, OneLinePerValueOutOfLimits) {
  Records records;
  test::FillFixtureStore(records);  // record 1: Batt0 Volt -0.5; record 2: Atmel_Volt NaN, Atmel_Curr Inf
  LimitSet limits;
  limits.Set(kBatt0Volt, {0, 1, kNaN, kNaN});
  limits.Set(7, {kNaN, kNaN, 3.1, 4});  // Atmel_Volt: 3.14159 is yellow, NaN in record 2
  limits.Set(8, {kNaN, kNaN, kNaN, 1e300});
  std::string report(LimitsReportHeader());
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) AppendLimitsReportLines(report, records.At(n), n, limits, ',');
  EXPECT_EQ(report,
            "Record;UTC;Channel;Value;Crossed;Limit;\r\n"
            "1;2015-06-09 18:47:22.123 UTC;Atmel_Volt;3,14159;HIGH_YELLOW;3,1;\r\n"
            "1;2015-06-09 18:47:22.123 UTC;Batt0 Volt;-0,5;LOW_RED;0;\r\n"
            "2;2015-06-09 18:47:32.456 UTC;Atmel_Volt;NaN;NAN;;\r\n"
            "2;2015-06-09 18:47:32.456 UTC;Atmel_Curr;Inf;HIGH_RED;1E+300;\r\n"
            "2;2015-06-09 18:47:32.456 UTC;Batt0 Volt;0;LOW_YELLOW;1;\r\n");
}

}  // namespace
}  // namespace corvane
