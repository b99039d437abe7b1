/*
 * Tests the log generator against the real decoder. It checks KISS framing, the round trip of
 * telemetry content, the pointing text, determinism, the stored sample files, the decoder's counts
 * and the physical ranges of decoded values. It also runs the corvane-make-log program as a child
 * process. Decode is the path the round-trip tests share: it feeds the whole byte vector to an
 * InputFeed in KISS form over a LogDecoder that fills the records, and it keeps the FileSummary
 * returned by End.
 */
#include "input_feed.h"
#include "logsynth.h"
#include "station_formats.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log_decoder.h"

namespace corvane::logsynth {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decode fills both members: records holds the decoded records and summary holds the feed's
// totals.
struct Decoded {
  Records records;
  FileSummary summary;
};

// The whole log goes in as one chunk; "generated.kss" only names the input.
void Decode(const Bytes& log, Decoded& out) {
  LogDecoder decoder(out.records);
  InputFeed feed(decoder, "generated.kss", InputForm::Kiss);
  feed.Feed(log);
  out.summary = feed.End();
}

// A missing file gives an empty vector, which the sample tests catch with ASSERT_FALSE.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each expected output is the content after a command byte of 0, between delimiters. An empty
// content gives only the delimiters and the command, and each FEND or FESC inside the content
// becomes a two-byte escape.
TEST(KissEncoding, EscapesEveryFendAndFescOfTheContent) {
  struct Case {
    Bytes content;
    Bytes encoded;
  };
  const Case cases[] = {
      {{}, {0xC0, 0x00, 0xC0}},
      {{0x41, 0x42}, {0xC0, 0x00, 0x41, 0x42, 0xC0}},
      {{0xC0}, {0xC0, 0x00, 0xDB, 0xDC, 0xC0}},
      {{0xDB}, {0xC0, 0x00, 0xDB, 0xDD, 0xC0}},
      {{0xDB, 0xDC, 0xC0, 0xDD}, {0xC0, 0x00, 0xDB, 0xDD, 0xDC, 0xDB, 0xDC, 0xDD, 0xC0}},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeKissFrame(0, c.content), c.encoded);
}

// Every field gets a value whose bytes need escaping (0xC0 or 0xDB), so the
// frame only decodes right if framing, positions, byte order and the
// decoder's unescaping all agree.
TEST(TelemetryContent, DecodesToTheRawValuesItWasBuiltFrom) {
  // Zero-initialised, so channel 0, slots from kTelemetryChannels on and field codes the switch
  // does not list stay 0.
  RawTelemetry raw{};
  for (const Channel& c : ChannelTable) {
    if (c.index == 0 || c.index >= kTelemetryChannels) continue;
    const double k = c.index;
    switch (c.code) {
      case FieldCode::LeUInt32: raw[c.index] = 0xC0000000u + 0x01DB * c.index; break;
      case FieldCode::BeSingle: raw[c.index] = -2.5 - 0.25 * k; break;
      case FieldCode::BeInt16: raw[c.index] = c.index % 2 ? -9472 + k : 192 + 256 * k; break;
      case FieldCode::Byte: raw[c.index] = 0xC0; break;
      default: break;
    }
  }
  const Bytes frame = EncodeKissFrame(kDataCommand, TelemetryContent(raw, kSpacecraft, 0xC0DB));
  // More than 40 escape bytes in the frame show that the chosen values really forced escaping.
  EXPECT_GT(std::count(frame.begin(), frame.end(), std::uint8_t{0xDB}), 40);

  Decoded decoded;
  Decode(frame, decoded);
  ASSERT_EQ(decoded.summary.records, 1u);
  const TelemetryRecord record = decoded.records.At(1);
  EXPECT_EQ(record.Frame().size(), static_cast<std::size_t>(kLastContentPosition + 1));
  for (const Channel& c : ChannelTable) {
    // Channel 18 is written after 11 and overwrites three of its bytes.
    if (c.index == 0 || c.index == 11 || c.index >= kTelemetryChannels) continue;
    SCOPED_TRACE(c.index);
    // Compared with ScaleValue of the raw value, so the test checks decoding rather than the
    // scaling itself.
    EXPECT_EQ(record.Values()[c.index], ScaleValue(c.scaling, raw[c.index]));
  }
  EXPECT_EQ(AddressText(record.Frame(), 2), "QA2G");
  EXPECT_EQ(AddressText(record.Frame(), 9), "QT7ORB-1");
  EXPECT_EQ(record.LinkSummary().substr(0, 51), "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: 44.128.");
  EXPECT_TRUE(record.LinkSummary().ends_with(":2407, Dest: 44.128.7.254:2408"));
}

TEST(PointingText, DecoderKeepsTheTimeStampAndReadsTheNumbers) {
  // 6781 ticks show as .678 and 9999 as .999 rather than rolling over to the next second, so ticks
  // below a millisecond are cut. The second case is a leap day.
  EXPECT_EQ(UtcTimeStamp(TicksOf(2026, 12, 13, 1, 23, 45) + 6781), "Time: 2026-12-13 01:23:45.678 UTC");
  EXPECT_EQ(UtcTimeStamp(TicksOf(2028, 2, 29, 23, 59, 59) + 9999), "Time: 2028-02-29 23:59:59.999 UTC");
  EXPECT_EQ(UtcTimeStamp(TicksOf(2029, 1, 1, 0, 0, 0)), "Time: 2029-01-01 00:00:00.000 UTC");
  const std::string stamp = "Time: 2026-12-13 01:23:45.678 UTC";
  const std::string text = PointingText(stamp, 181.5, 12.25, 87);
  EXPECT_EQ(text, stamp + ";181.50;12.25;87");
  // 359.996 is rounded to two decimals and shown as 360.00, not wrapped to 0.
  EXPECT_EQ(PointingText(stamp, 359.996, -0.25, 0), stamp + ";360.00;-0.25;0");

  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "pointing.kss", InputForm::Kiss);
  feed.Feed(EncodeKissFrame(kPointingCommand, Bytes(text.begin(), text.end())));
  feed.End();
  // The decoder keeps the text after "Time:", including its leading blank.
  EXPECT_EQ(decoder.LastUtc(), " 2026-12-13 01:23:45.678 UTC");
  EXPECT_EQ(decoder.LastAzimuth(), 181.5);
  EXPECT_EQ(decoder.LastElevation(), 12.25);
  EXPECT_EQ(decoder.LastIllumination(), 87);
}

TEST(GeneratedLog, SameOptionsGiveSameBytes) {
  const LogOptions options{.records = 400, .targetBytes = 0, .seed = 7};
  const GeneratedLog first = GenerateLog(options);
  EXPECT_EQ(GenerateLog(options).bytes, first.bytes);
  // Only the seed differs here, so a different seed must change the bytes.
  EXPECT_NE(GenerateLog({.records = 400, .targetBytes = 0, .seed = 8}).bytes, first.bytes);

  // The process id in the name keeps test runs that go on at the same time from sharing the file.
  const auto path = std::filesystem::temp_directory_path() / ("logsynth_test_" + std::to_string(::getpid()) + ".kss");
  const LogStats written = WriteLogFile(options, path.string());
  EXPECT_EQ(ReadFile(path), first.bytes);
  EXPECT_EQ(written.bytes, first.bytes.size());
  std::filesystem::remove(path);

  // With records 0, targetBytes sets the size; the test allows the file to run up to 600 bytes
  // past the target.
  const GeneratedLog sized = GenerateLog({.records = 0, .targetBytes = 50000, .seed = 7});
  EXPECT_GE(sized.bytes.size(), 50000u);
  EXPECT_LT(sized.bytes.size(), 50000u + 600);
}

// The sample is the tool's output for these options; a generator change that
// alters it, or a platform that computes differently, shows up here.
TEST(GeneratedLog, ReproducesTheSampleLog) {
  const Bytes sample = ReadFile(std::filesystem::path(CORVANE_SAMPLES_DIR) / "demo.kss");
  ASSERT_FALSE(sample.empty());
  // EXPECT_TRUE on == keeps gtest from printing both whole byte vectors when they differ.
  EXPECT_TRUE(GenerateLog({.records = 300, .targetBytes = 0, .seed = 1}).bytes == sample);
}

TEST(GeneratedLog, ReproducesTheSamplesOfOtherStationsForms) {
  struct Case {
    const char* file;
    LogOptions options;
    OutputForm form;
  };
  const Case cases[] = {
      {"demo-grsat.kss", {.records = 40, .targetBytes = 0, .seed = 2}, OutputForm::GrSatellitesKiss},
      {"demo-satnogs.txt", {.records = 40, .targetBytes = 0, .seed = 3}, OutputForm::ExportText},
      {"demo-satnogs.json", {.records = 12, .targetBytes = 0, .seed = 4}, OutputForm::ExportJson},
  };
  for (const Case& c : cases) {
    const Bytes sample = ReadFile(std::filesystem::path(CORVANE_SAMPLES_DIR) / c.file);
    ASSERT_FALSE(sample.empty()) << c.file;
    // Each form has its own sample, seed and record count; the file name is streamed so a failure
    // names the case.
    EXPECT_TRUE(GenerateForm(c.options, c.form) == sample) << c.file;
  }
}

TEST(GeneratedLog, DecoderCountsWhatTheGeneratorWrote) {
  const GeneratedLog log = GenerateLog({.records = 2000, .targetBytes = 0, .seed = 5});
  Decoded decoded;
  Decode(log.bytes, decoded);
  const FileSummary& s = decoded.summary;
  EXPECT_EQ(s.bytes, log.stats.bytes);
  EXPECT_EQ(s.frames, log.stats.frames);
  // The record count must match both the 2000 asked for and the generator's own count.
  EXPECT_EQ(s.records, 2000u);
  EXPECT_EQ(s.records, log.stats.records);
  EXPECT_EQ(s.pointingRecords, log.stats.pointingRecords);
  EXPECT_EQ(s.rejectedFrames, log.stats.rejectedFrames);
  // No frame is cut off, so the generated log ends on a frame boundary.
  EXPECT_EQ(s.cutOffFrames, 0u);
  // These lower bounds make sure the log actually contains rejected frames, pointing records and
  // escapes, so the equalities above test something.
  EXPECT_GT(log.stats.rejectedFrames, 20u);
  EXPECT_GT(log.stats.pointingRecords, 300u);
  EXPECT_GT(log.stats.escapes, 1000u);
}

TEST(GeneratedLog, ValuesLieInTheirPhysicalRanges) {
  Decoded decoded;
  Decode(GenerateLog({.records = 2000, .targetBytes = 0, .seed = 5}).bytes, decoded);
  int charging = 0, discharging = 0;
  std::string lastUtc;
  // Records are numbered from 1 to RecordCount.
  for (std::int64_t n = 1; n <= decoded.records.RecordCount(); ++n) {
    const TelemetryRecord r = decoded.records.At(n);
    const auto v = r.Values();
    SCOPED_TRACE(n);
    // Channels 33 to 48 hold eight cells as volt and current pairs: 33 + 2 * cell is the voltage
    // and the next slot is the current.
    for (int cell = 0; cell < 8; ++cell) {
      EXPECT_GE(v[33 + 2 * cell], 3.6);
      EXPECT_LE(v[33 + 2 * cell], 4.2);
      // All cells charge or discharge together.
      EXPECT_EQ(v[34 + 2 * cell] > 0, v[34] > 0);
      EXPECT_LT(std::abs(v[34 + 2 * cell]), 600);
    }
    (v[34] > 0 ? charging : discharging)++;
    for (int sp = 19; sp <= 23; ++sp) EXPECT_TRUE(v[sp] > -40 && v[sp] < 80);
    // 180 is accepted as a value of its own, apart from the band of plus or minus 95.
    for (int sun = 52; sun <= 61; ++sun) EXPECT_TRUE(v[sun] == 180 || std::abs(v[sun]) < 95) << v[sun];
    EXPECT_TRUE(v[7] > 3.2 && v[7] < 3.4);
    EXPECT_TRUE(v[11] > 5 && v[11] < 45);
    EXPECT_TRUE(v[18] > 0.1 && v[18] < 0.5);
    EXPECT_TRUE(r.Azimuth() >= 0 && r.Azimuth() < 360);
    EXPECT_TRUE(r.Elevation() >= 0 && r.Elevation() <= 90);
    EXPECT_TRUE(r.Illumination() >= 0 && r.Illumination() <= 100);
    // 28 characters: a blank, a 10-character date, a blank, 12 characters of time with
    // milliseconds, and " UTC".
    ASSERT_EQ(r.Utc().size(), 28u);
    // Because every stamp has the same fixed width, comparing strings compares times, so stamps
    // must not go backwards.
    EXPECT_GE(r.Utc(), lastUtc);
    lastUtc = r.Utc();
  }
  // Both states must appear more than 100 times, so the generator covers charging as well as
  // discharging.
  EXPECT_GT(charging, 100);
  EXPECT_GT(discharging, 100);
}

struct ToolRun {
  int exitCode;
  std::string errors;
};

// Runs the tool through the shell with its output thrown away and its error text in a file named
// by process id. A child that did not exit normally, for example one ended by a signal, gives -1.
ToolRun RunMakeLog(const std::string& arguments) {
  const auto errorFile = std::filesystem::temp_directory_path() / ("make_log_err_" + std::to_string(::getpid()));
  const std::string command = std::string("'") + CORVANE_MAKE_LOG + "' " + arguments + " >/dev/null 2>'" + errorFile.string() + "'";
  const int status = std::system(command.c_str());
  const Bytes errors = ReadFile(errorFile);
  std::filesystem::remove(errorFile);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(errors.begin(), errors.end())};
}

TEST(MakeLogTool, WritesTheLogOfItsOptions) {
  const auto path = std::filesystem::temp_directory_path() / ("make_log_" + std::to_string(::getpid()) + ".kss");
  // The arguments reach the shell unquoted, so the path is quoted here.
  ASSERT_EQ(RunMakeLog("--seed 9 --records 50 '" + path.string() + "'").exitCode, 0);
  EXPECT_TRUE(ReadFile(path) == GenerateLog({.records = 50, .targetBytes = 0, .seed = 9}).bytes);
  std::filesystem::remove(path);
}

TEST(MakeLogTool, RejectsBadArgumentsAndNamesAnUnwritableFile) {
  // Each set is missing a value, has a bad or zero count, mixes --records and --megabytes, has an
  // unknown option or names two files; each must give exit code 2 and the usage text.
  for (const char* arguments : {"", "--records", "--records x out.kss", "--records 0 out.kss",
                                "--records 5 --megabytes 1 out.kss", "--bogus out.kss", "a.kss b.kss"}) {
    SCOPED_TRACE(arguments);
    const ToolRun run = RunMakeLog(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("usage: corvane-make-log"), std::string::npos);
  }
  // A file that cannot be written gives exit code 1, with the path and the system's reason in the
  // error text.
  const ToolRun run = RunMakeLog("/nonexistent-dir/x.kss");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("/nonexistent-dir/x.kss"), std::string::npos);
  EXPECT_NE(run.errors.find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace corvane::logsynth
