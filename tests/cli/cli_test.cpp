/*
 * Tests of the command-line front end, each run through RunCli with captured standard output and
 * standard error and a chosen decimal separator. The fixture gives every test its own temporary
 * directory, builds KISS logs and frame exports there from the test_frames helpers, and reads the
 * written outputs back. The tests check exit codes (0 for success, 1 when a file cannot be read or
 * written, 2 for usage errors), the messages on standard error, and the exact text of the CSV,
 * JSON lines, TLM, limits-report, rejected-frame and table outputs and of the summary. Run empties
 * both streams first, so each check sees only the latest run.
 */
#include "cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "../export/csv_fields.h"
#include "../export/fifo_guard.h"
#include "program_info.h"
#include "test_frames.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Fixture that owns a scratch directory for one test and wraps RunCli with captured streams.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name both go into the directory name, so concurrent test
    // processes and different tests never share files; TearDown removes the whole tree.
    dir_ = fs::temp_directory_path() / ("corvane_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary ofstream is flushed and closed at the end of the full expression, so the file is
  // complete before its path is returned.
  std::string WriteLog(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // A log of `records` telemetry frames after one pointing record.
  std::string Log(const std::string& name, int records, const std::string& stamp = "t UTC;1.5;2;3") {
    // The pointing record comes first, so every data record that follows has a time stamp and
    // pointing values; the default stamp gives azimuth 1.5.
    Bytes bytes = test::Kiss(test::PointingFrame(stamp));
    for (int i = 0; i < records; ++i) {
      Bytes frame = test::DataFrame();
      // Bytes {i, 0} at offset 167 make the frames differ. The limits, JSON and TLM tests read
      // this pair as the raw Batt0 Volt value, high byte first, so record n (counting from 1)
      // holds 256 * (n - 1) / 6561.0281 V.
      test::Put(frame, 167, {static_cast<std::uint8_t>(i), 0x00});
      const Bytes kiss = test::Kiss(frame);
      bytes.insert(bytes.end(), kiss.begin(), kiss.end());
    }
    return WriteLog(name, bytes);
  }
  // Both streams are cleared before the call, so a test that runs several times only checks the
  // last run's output.
  int Run(std::vector<std::string> args, char separator = '.') {
    out_.str("");
    err_.str("");
    return RunCli(args, {out_, err_}, separator);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    // Reads the whole file as bytes; a file that does not exist gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(CliTest, LimitsReportListsValuesOutOfLimitsAndTellsBadLines) {
  // Batt0 Volt of record i is (i - 1) * 256 / 6561.0281: 0, 0.039, 0.078.
  const std::string log = Log("a.kss", 3);
  std::ofstream(dir_ / "limits.ini") << "Batt0 Volt=;0.01;0.05;0.06\nBogus=1;2;3;4\nBatt0 Curr=1;2\n";
  // With ',' as separator, limits and values are written as "0,01" and "0,0780".
  EXPECT_EQ(Run({"--limits-report", "-", "--limits", Path("limits.ini"), log}, ','), 0);
  std::istringstream lines(out_.str());
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Only records 1 and 3 are listed: 0 is under 0.01, 0.039 lies between 0.01 and 0.05, and 0.078
  // is over 0.06.
  ASSERT_EQ(got.size(), 3u) << out_.str();
  // getline splits at LF, so each CRLF-terminated line keeps its trailing CR.
  EXPECT_EQ(got[0], "Record;UTC;Channel;Value;Crossed;Limit;\r");
  EXPECT_EQ(got[1].substr(0, 2), "1;");
  EXPECT_NE(got[1].find(";Batt0 Volt;0;LOW_YELLOW;0,01;\r"), std::string::npos) << got[1];
  EXPECT_EQ(got[2].substr(0, 2), "3;");
  // Only the prefix is checked, because the value is written with more digits than the four shown.
  EXPECT_NE(got[2].find(";Batt0 Volt;0,0780"), std::string::npos) << got[2];
  EXPECT_NE(got[2].find(";HIGH_RED;0,06;\r"), std::string::npos) << got[2];
  EXPECT_NE(err_.str().find(Path("limits.ini") + ":2: no channel is named \"Bogus\"\n"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find(Path("limits.ini") + ":3: Batt0 Curr: needs four parts"), std::string::npos);
  // Written while decoding, or from the kept records when duplicates are merged: the same report.
  const std::string streamed = out_.str();
  // With --merge-duplicates the report comes from the records kept and not from the stream being
  // decoded, and it must be byte for byte the same.
  EXPECT_EQ(Run({"--merge-duplicates", "--limits-report", "-", "--limits", Path("limits.ini"), log}, ','), 0);
  EXPECT_EQ(out_.str(), streamed);

  // A limits file that cannot be read, or none at all, writes no report.
  EXPECT_EQ(Run({"--limits-report", Path("r.csv"), "--limits", Path("missing.ini"), log}), 1);
  // The first run used a limits path that does not exist; it exits 1 and names the path together
  // with the system's error text.
  EXPECT_NE(err_.str().find("cannot read " + Path("missing.ini") + ": No such file"), std::string::npos) << err_.str();
  fs::create_directories(dir_ / "folder.ini");
  // Opening a FIFO for reading blocks until a writer opens it, so the run goes through
  // test::WithoutWaitingForAWriter. The file must then be refused as not a regular file.
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
  for (const auto& [name, reason] : {std::pair{"folder.ini", ": Is a directory"}, std::pair{"fifo.ini", ": not a regular file"}}) {
    const int exitCode = test::WithoutWaitingForAWriter(
        Path(name), [&] { return Run({"--limits-report", Path("r.csv"), "--limits", Path(name), log}); });
    EXPECT_EQ(exitCode, 1) << name;
    EXPECT_NE(err_.str().find("corvane-cli: " + Path(name) + reason + "\n"), std::string::npos) << err_.str();
  }
  // Without --limits the default file is looked up under XDG_CONFIG_HOME; pointing that at an
  // empty directory makes it missing.
  const std::string config = Path("config");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(Run({"--limits-report", Path("r.csv"), log}), 1);
  // The old environment is restored right after the run, before any assertion that could end the
  // test.
  old ? ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_NE(err_.str().find(config + "/corvane/limits.ini"), std::string::npos) << err_.str();
  // None of the failed runs above left a report file behind.
  EXPECT_FALSE(fs::exists(Path("r.csv")));
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::string log = Log("a.kss", 1);
  // Each case is a usage error: no arguments, an unknown option, an option without its path,
  // --record without --tlm, a record of 0 or not a number, two outputs on standard output, an
  // output with no input, --follow with --rejected, and --limits without --limits-report.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", log},
      {"--csv"},
      {"--record", "2", log},
      {"--tlm", "x.tlm", "--record", "0", log},
      {"--tlm", "x.tlm", "--record", "two", log},
      {"--csv", "-", "--jsonl", "-", log},
      {"--csv", "x.csv"},
      {"--rejected", "-", "--csv", "-", log},
      {"--follow", log, "--rejected", "x.csv"},
      {"--limits", "l.ini", log},
      {"--limits-report", "-", "--csv", "-", log},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << ::testing::PrintToString(args);
    EXPECT_NE(err_.str().find("usage: corvane-cli"), std::string::npos);
  }
  // --help is no error: it exits 0 and writes the usage to standard output.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: corvane-cli"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), 0);
  // The version line must match exactly, newline included.
  EXPECT_EQ(out_.str(), std::string("corvane-cli ") + kProgramVersion + "\n");
}

// An output that names an input's file, or another output's, is refused
// before anything is read or written, whatever name the file goes by.
TEST_F(CliTest, OutputsThatWouldOverwriteAnInputOrEachOtherAreRefused) {
  const std::string log = Log("a.kss", 1);
  // The log's bytes are kept so every refused case can show that the input was left untouched.
  const std::string logBytes = Read("a.kss");
  // A symbolic link and a hard link give the same file other names, so the check must compare
  // files and not path strings.
  fs::create_symlink(log, Path("link.kss"));
  fs::create_hard_link(log, Path("hard.kss"));
  std::ofstream(Path("earlier.csv")) << "earlier\n";
  // Two names of one existing file, used as two outputs, must be found to collide.
  fs::create_hard_link(Path("earlier.csv"), Path("earlier-too.csv"));
  fs::create_directories(Path("rec"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The "/./" cases show that paths are compared after normalising, even for a --follow log that
  // does not exist yet. The last case names a file that matches the recording of --record-log.
  const Case cases[] = {
      {{"--csv", log, log}, "--csv " + log + " is the input " + log + ": an output cannot overwrite an input"},
      {{"--jsonl", Path("link.kss"), log}, "is the input " + log + " by another name"},
      {{"--csv", Path("x.csv"), "--rejected", Path("hard.kss"), log}, "--rejected " + Path("hard.kss") + " is the input"},
      {{"--follow", log, "--csv", Path("link.kss")}, "is the input " + log + " by another name"},
      {{"--follow", Path("new.kss"), "--csv", (dir_ / "." / "new.kss").string()}, "is the input " + Path("new.kss")},
      {{"--csv", Path("x"), "--jsonl", Path("x"), log}, "--csv " + Path("x") + " and --jsonl " + Path("x") + " name the same file"},
      {{"--csv", Path("x"), "--jsonl", (dir_ / "." / "x").string(), log}, "name the same file"},
      {{"--follow", log, "--csv", Path("earlier.csv"), "--jsonl", Path("earlier-too.csv")}, "name the same file"},
      {{"--tnc", "127.0.0.1:8001", "--record-log", Path("rec"), "--csv", Path("rec/corvane_2024-05-01.kss")},
       "would be written into a recording of --record-log"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << ::testing::PrintToString(c.args);
    // rfind with position 0 tests whether the message starts with "corvane-cli: --".
    EXPECT_EQ(err_.str().rfind("corvane-cli: --", 0), 0u) << err_.str();
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    // Nothing was written: the input and the earlier output are unchanged, and no new output
    // exists.
    EXPECT_EQ(Read("a.kss"), logBytes);
    EXPECT_EQ(Read("earlier.csv"), "earlier\n");
    EXPECT_FALSE(fs::exists(Path("x")));
    EXPECT_FALSE(fs::exists(Path("x.csv")));
    EXPECT_FALSE(fs::exists(Path("new.kss")));
  }
  // Standard output is no input's file, and a device takes any number of outputs.
  EXPECT_EQ(Run({"--csv", "-", log}), 0);
  // /dev/null may take two outputs at once, as the comment above allows for devices.
  EXPECT_EQ(Run({"--csv", "/dev/null", "--jsonl", "/dev/null", log}), 0) << err_.str();
}

// A log whose frames are mostly rejected is decoded as usual, with a warning
// that names the most common reason; a few rejected frames are no news. Its
// frames merged into records as duplicates count as its telemetry.
TEST_F(CliTest, MostlyRejectedFramesGiveAWarningNamingTheCommonReason) {
  // One log per case: a pointing frame, `records` good frames, then frames from another callsign
  // and frames too short for the telemetry.
  struct Case {
    int records, foreign, tooShort;
    std::string warning;
    bool merged = false;  // the records' frames are all alike: one record, the others merged
  };
  // Going by the cases' own notes, a warning needs at least 20 rejected frames and at least four
  // times the log's telemetry. So 35 against 2 and 22 against 1 warn; 19 is too few; 30 against 10
  // is under 40. Merged duplicates count as telemetry: 10 alike frames give 1 record and 9 merged
  // (no warning), and 3 give 1 record and 2 merged, and 30 is at least 4 * 3 (warning).
  const Case cases[] = {
      {2, 30, 5, "35 frames rejected against 2 records (most often: not from QT7ORB-1)"},
      {1, 2, 20, "22 frames rejected against 1 record (most often: too short for the telemetry)"},
      {10, 19, 0, ""},  // fewer than 20
      {10, 30, 0, ""},  // not four times the records
      {10, 30, 0, "", true},
      {3, 30, 0, "30 frames rejected against 1 record and 2 merged duplicates (most often: not from QT7ORB-1)", true},
  };
  for (const Case& c : cases) {
    Bytes bytes = test::Kiss(test::PointingFrame("t UTC;1;2;3"));
    for (int i = 0; i < c.records; ++i) bytes = test::Concat({bytes, test::Kiss(test::DataFrame())});
    for (int i = 0; i < c.foreign; ++i) bytes = test::Concat({bytes, test::Kiss(test::DataFrame("QB1XYZ"))});
    // These are the frames the expected warning calls too short for the telemetry.
    for (int i = 0; i < c.tooShort; ++i)
      bytes = test::Concat({bytes, test::Kiss(test::DataFrame("QT7ORB", 0x62, 0, 100))});
    const std::string log = WriteLog("mixed.kss", bytes);
    std::vector<std::string> args = {"--csv", Path("out.csv"), log};
    if (c.merged) args.insert(args.begin(), "--merge-duplicates");
    EXPECT_EQ(Run(args), 0);
    // Without a warning, standard error must stay completely empty.
    EXPECT_EQ(err_.str(), c.warning.empty() ? "" : "corvane-cli: " + log + ": " + c.warning + "\n");
  }
}

TEST_F(CliTest, SummaryPerFileAndInTotal) {
  // Four frames: pointing, telemetry, a foreign callsign, and a last frame with no closing FEND.
  // So the counts are 1 pointing, 1 record, 1 cut off and 1 rejected.
  Bytes bytes = test::Concat({test::Kiss(test::PointingFrame("t UTC;1;2;3")), test::Kiss(test::DataFrame()),
                              test::Kiss(test::DataFrame("QB1XYZ")), Bytes{kFend, 0x00, 0x01}});
  const std::string log = WriteLog("day.kss", bytes);
  ASSERT_EQ(Run({log}), 0);
  std::istringstream lines(out_.str());
  std::string header, file, total;
  std::getline(lines, header);
  std::getline(lines, file);
  std::getline(lines, total);
  EXPECT_NE(header.find("bytes     frames  pointing    records  cut-off  rejected"), std::string::npos);
  // The columns after the path are read as numbers separated by whitespace.
  std::istringstream fields(file.substr(log.size()));
  std::uint64_t size, frames, pointing, records, cut, rejected;
  fields >> size >> frames >> pointing >> records >> cut >> rejected;
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(frames, 4u);
  EXPECT_EQ(pointing, 1u);
  EXPECT_EQ(records, 1u);
  EXPECT_EQ(cut, 1u);
  EXPECT_EQ(rejected, 1u);
  EXPECT_EQ(total.substr(0, 5), "total");
  // With a single log the total row must equal the file's row once the label column is skipped.
  EXPECT_EQ(total.substr(log.size()), file.substr(log.size()));
}

TEST_F(CliTest, UnreadableLogIsNamedAndTheOthersAreStillDecoded) {
  const std::string good = Log("good.kss", 2);
  const std::string missing = Path("missing.kss");
  // The missing log makes the exit code 1, but the readable log is still decoded into the CSV.
  EXPECT_EQ(Run({"--csv", Path("out.csv"), missing, good}), 1);
  EXPECT_EQ(err_.str(), "corvane-cli: " + missing + ": No such file or directory\n");
  const std::string csv = Read("out.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);  // header and two records
}

TEST_F(CliTest, LogsAreDecodedInAscendingPathOrderIgnoringCase) {
  const std::string b = Log("B.kss", 1, "b UTC");
  const std::string a = Log("a.kss", 1, "a UTC");
  const std::string c = Log("c.kss", 1, "c UTC");
  // Given as c, B, a, the logs are decoded a, B, c: by path, ignoring case.
  ASSERT_EQ(Run({"--jsonl", "-", c, b, a}), 0);
  const std::string json = out_.str();
  const auto at = [&](const std::string& file) { return json.find("\"file\":\"" + file + "\""); };
  EXPECT_LT(at(a), at(b));
  EXPECT_LT(at(b), at(c));
  // Record numbers run across files, so c's one record is record 3.
  EXPECT_NE(json.find("{\"record\":3,\"file\":\"" + c + "\",\"utc\":\"c UTC\""), std::string::npos);
}

TEST_F(CliTest, JsonLinesCarryEveryFieldOfARecord) {
  Bytes frame = test::DataFrame();
  // The four bytes at offset 43 are a single-precision NaN, which must come out as JSON null.
  test::Put(frame, 43, {0x7F, 0xC0, 0x00, 0x00});  // a NaN single
  test::Put(frame, 167, {0x6A, 0x00});
  const std::string log = WriteLog("j.kss", test::Concat({test::Kiss(test::PointingFrame("\xB0\x01 UTC;0.1;-2;1e3")),
                                                          test::Kiss(frame)}));
  ASSERT_EQ(Run({"--jsonl", Path("out.jsonl"), log}), 0);
  const std::string json = Read("out.jsonl");
  // A position of 0 means the record is the first thing in the file. The pointing fields are
  // parsed as numbers, so "1e3" becomes 1000.
  EXPECT_EQ(json.find("{\"record\":1,\"file\":\"" + log + "\",\"utc\":\"\xC2\xB0\\u0001 UTC;0.1;-2;1e3\","
                      "\"azimuth\":0.1,\"elevation\":-2,\"illumination\":1000,"
                      "\"link_summary\":\"QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: 0.0.0.0:0, Dest: 0.0.0.0:0\","
                      "\"hex_dump\":\"C0 00 A2 "),
            0u);
  EXPECT_NE(json.find("\"values\":[0,0,0,0,0,0,0,null,"), std::string::npos);
  // 0x6A00 = 27136 raw, divided by 6561.0281, written in the shortest form that reads back as the
  // same double.
  EXPECT_NE(json.find(",4.135937171188155,"), std::string::npos);  // 27136 / 6561.0281, shortest form
  // The values end with azimuth, elevation and illumination.
  EXPECT_NE(json.find(",0.1,-2,1000]}\n"), std::string::npos);
  // Exactly one line per record, here one.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
}

TEST_F(CliTest, TlmReportOfTheChosenRecord) {
  const std::string log = Log("t.kss", 3);
  ASSERT_EQ(Run({"--tlm", Path("r.tlm"), "--record", "3", log}, ','), 0);
  const std::string report = Read("r.tlm");
  // Record 3's Batt0 Volt is 512 / 6561.0281 = 0.078, shown with two decimals and a comma as
  // "0,08".
  EXPECT_NE(report.find("|  Batt0 Volt                      0,08      V       \r\n"), std::string::npos);
  EXPECT_NE(report.find("Az                              1,5       deg"), std::string::npos);
  // The logs hold three records, so record 4 fails with exit 1 and leaves no report file.
  EXPECT_EQ(Run({"--tlm", Path("none.tlm"), "--record", "4", log}), 1);
  EXPECT_NE(err_.str().find("there is no record 4 (the logs hold 3)"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("none.tlm")));
}

TEST_F(CliTest, FailedOutputIsReportedAndLeavesNoFile) {
  const std::string log = Log("o.kss", 1);
  // The parent folder does not exist, so the output cannot be opened.
  const std::string target = Path("no-such-folder/out.csv");
  EXPECT_EQ(Run({"--csv", target, log}), 1);
  EXPECT_EQ(err_.str(), "corvane-cli: cannot write " + target + ": No such file or directory\n");
}

// A frame export line of a spacecraft frame told apart by `sequence`.
std::string ExportLine(const std::string& time, std::uint8_t sequence, const std::string& station) {
  // Line format of the export: time, "|", the frame in hex, "||", station. The hex starts at byte
  // 1, leaving out the frame's first byte.
  Bytes frame = test::DataFrame();
  test::Put(frame, 167, {sequence, 0x00});
  std::string line = time + "|";
  for (std::size_t i = 1; i < frame.size(); ++i) {
    // Two upper-case digits per byte, high nibble first.
    line += kUpperHexDigits[frame[i] >> 4];
    line += kUpperHexDigits[frame[i] & 0x0F];
  }
  return line + "||" + station + "\n";
}

TEST_F(CliTest, ExportsShowTheirRejectedEntriesOnStderrAndInTheSummary) {
  const std::string log = Log("a.kss", 1);
  // An empty file is created here and then overwritten with the three entries below.
  const std::string exported = WriteLog("b.txt", test::Concat({}));
  {
    // Entry 2's time lacks a digit of the seconds, and entry 3 has one hex digit: both are
    // rejected, and the good entry still decodes.
    const std::string text = ExportLine("2024-03-10 09:53:03", 1, "QA2G") + "2024-03-10 09:53:0|00\n" +
                             "2024-03-10 09:53:04|0\n";
    std::ofstream(exported, std::ios::binary) << text;
  }
  ASSERT_EQ(Run({log, exported}), 0);
  EXPECT_EQ(err_.str(), "corvane-cli: " + exported + ":2: the time is not a date and time YYYY-MM-DD HH:MM:SS\n" +
                            "corvane-cli: " + exported + ":3: an odd number of hex digits\n");
  std::istringstream lines(out_.str());
  std::string header, first, second, total;
  // The && chain stops at the first line that is missing, leaving the rest empty.
  std::getline(lines, header) && std::getline(lines, first) && std::getline(lines, second) && std::getline(lines, total);
  EXPECT_NE(header.find("rejected  bad entries"), std::string::npos) << header;
  // The merged column appears only with --merge-duplicates.
  EXPECT_EQ(header.find("merged"), std::string::npos);
  // The last 13 characters are the right-aligned bad-entries column: 0 for the log, 2 for the
  // export and 2 in total.
  EXPECT_EQ(first.substr(first.size() - 13), "            0");
  EXPECT_EQ(second.substr(second.size() - 13), "            2");
  EXPECT_EQ(total.substr(total.size() - 13), "            2");
}

TEST_F(CliTest, MergedDuplicatesAreCountedAndListTheirStations) {
  const std::string a = WriteLog("a.txt", {}), b = WriteLog("b.txt", {});
  // a holds frames 1 and 2 from QA2G; b holds frame 1 again, heard 2 s later by KO04.
  std::ofstream(a, std::ios::binary) << ExportLine("2024-03-10 09:53:03", 1, "QA2G") << ExportLine("2024-03-10 09:53:08", 2, "QA2G");
  std::ofstream(b, std::ios::binary) << ExportLine("2024-03-10 09:53:05", 1, "KO04");
  ASSERT_EQ(Run({"--merge-duplicates", a, b}), 0);
  EXPECT_NE(out_.str().find("rejected  bad entries     merged\n"), std::string::npos) << out_.str();
  // b's one frame is merged into a's record, so b's row shows 1 merged.
  EXPECT_NE(out_.str().find("            0          1\ntotal"), std::string::npos) << out_.str();

  ASSERT_EQ(Run({"--merge-duplicates", "--jsonl", "-", a, b}), 0);
  const std::string json = out_.str();
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
  // The merged record keeps its first station and lists both receptions with their files.
  EXPECT_NE(json.find("\"station\":\"QA2G\",\"stations\":[{\"station\":\"QA2G\",\"file\":\"" + a +
                      "\"},{\"station\":\"KO04\",\"file\":\"" + b + "\"}],\"values\":["),
            std::string::npos);
  // The unmerged record lists only its own reception.
  EXPECT_NE(json.find("\"stations\":[{\"station\":\"QA2G\",\"file\":\"" + a + "\"}],"), std::string::npos);

  ASSERT_EQ(Run({"--jsonl", "-", a, b}), 0);  // without merging: three records, no "stations"
  const std::string plain = out_.str();
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 3);
  EXPECT_EQ(plain.find("\"stations\""), std::string::npos);
}

// The summary alone reads the frames it compares with again from the logs,
// where outputs take them from the records kept: both merge alike. The second
// log repeats the first; the third sends the same frames 31 s later.
TEST_F(CliTest, TheMergedSummaryCountsTheRecordsAMergedOutputWrites) {
  // 250 records each; b is an exact copy of a, and c has the same frames with a stamp 31 s later.
  const std::string a = Log("a.kss", 250, "2024-05-01 12:00:00.000 UTC;1;2;3");
  const std::string b = dir_ / "b.kss";
  fs::copy_file(a, b);
  const std::string c = Log("c.kss", 250, "2024-05-01 12:00:31.000 UTC;1;2;3");
  ASSERT_EQ(Run({"--merge-duplicates", a, b, c}), 0) << err_.str();
  std::istringstream lines(out_.str());
  // Each summary row starts with its path and ends with its merged count; the header and total
  // rows are collected as well but are never looked up.
  std::map<std::string, std::string> merged;  // the last column of each log's row
  for (std::string line; std::getline(lines, line);) {
    const std::string path = line.substr(0, line.find(' '));
    merged[path] = line.substr(line.find_last_of(' ') + 1);
  }
  EXPECT_EQ(merged[a], "0");
  // Every one of b's frames repeats a's and is merged; c's are 31 s later and, as the test's
  // comment says, are kept as records.
  EXPECT_EQ(merged[b], "250");
  EXPECT_EQ(merged[c], "0");

  ASSERT_EQ(Run({"--merge-duplicates", "--csv", "-", a, b, c}), 0);
  const std::string csv = out_.str();
  // Header plus 500 records: a's 250 and c's 250, matching the summary's counts.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 500);
}

TEST_F(CliTest, RecordsOfALogHaveNoStation) {
  ASSERT_EQ(Run({"--jsonl", "-", Log("a.kss", 1)}), 0);
  // Records decoded from a .kss log carry a station of null.
  EXPECT_NE(out_.str().find("\",\"station\":null,\"values\":["), std::string::npos);
}

// Written as the program's CSV: fields each followed by ";", CR LF, a field
// with ";" or a quote quoted; files in decode order, the offset of each
// frame's opening FEND.
TEST_F(CliTest, RejectedFramesAsCsv) {
  const Bytes foreign = test::Kiss(test::DataFrame("QB1XYZ", 0x62, 0, 16));
  Bytes cut = test::Kiss(test::DataFrame());
  // Dropping the closing FEND leaves the last frame cut off at the end of the file.
  cut.pop_back();
  // A record at the end: a log of no record at all is refused.
  const std::string a = WriteLog("a;1.kss", test::Concat({test::Kiss(test::PointingFrame("no time")), foreign,
                                                          test::Kiss(test::DataFrame())}));
  const std::string b = WriteLog("b.kss", test::Concat({test::Kiss(test::DataFrame()), cut}));
  // b is given first, but a comes first in the output, because files are written in decode order.
  ASSERT_EQ(Run({"--rejected", "-", b, a}), 0) << err_.str();
  const std::size_t pointing = test::Kiss(test::PointingFrame("no time")).size();
  const std::size_t good = test::Kiss(test::DataFrame()).size();
  std::vector<std::string> lines;
  std::string text = out_.str();
  // Splits at each CRLF; the text left over must be empty, so the last line was terminated too.
  for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2)) lines.push_back(text.substr(0, end));
  EXPECT_EQ(text, "");
  ASSERT_EQ(lines.size(), 4u) << out_.str();
  EXPECT_EQ(lines[0], "file;offset;line;reason;detail;length;hex;");
  // The length is the number of bytes in the hex field: 18 hex digits, 9 bytes.
  EXPECT_EQ(lines[1], "\"" + a + "\";0;;a pointing record without a time stamp;;9;096E6F2074696D65C0;");
  EXPECT_EQ(lines[2], "\"" + a + "\";" + std::to_string(pointing) +
                          ";;not from QT7ORB-1;;17;00A282648E404060A28462B0B2B46200C0;");
  // The cut frame starts where b's first good frame ends, its offset being that frame's size.
  const std::string cutLine = b + ";" + std::to_string(good) + ";;cut off at the end of the file;;260;";
  EXPECT_EQ(lines[3].substr(0, cutLine.size()), cutLine);
  // The hex is checked only by its length: 259 bytes at two digits each, plus the closing ';'.
  EXPECT_EQ(lines[3].size(), cutLine.size() + 259 * 2 + 1);
  // Written to a file, nothing goes to standard output.
  ASSERT_EQ(Run({"--rejected", Path("rejected.csv"), a}), 0);
  // 44 characters are the 42-character header plus CRLF.
  EXPECT_EQ(Read("rejected.csv").substr(0, 44), "file;offset;line;reason;detail;length;hex;\r\n");
  EXPECT_EQ(out_.str(), "");
}


// Splits at each `end`; text after the last terminator is dropped.
std::vector<std::string> Lines(const std::string& text, const char* end) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = text.find(end, at)) != std::string::npos; at = next + std::strlen(end))
    lines.push_back(text.substr(at, next - at));
  return lines;
}

// --table holds the records of --csv, in the same order, every channel the
// CSV names at full precision (its two decimals when rounded), with the time
// in ISO 8601 and the stations of merged duplicates.
TEST_F(CliTest, TableHoldsTheCsvRecordsAtFullPrecisionWithTimeAndStations) {
  // A path the build passes in, pointing at the sample logs.
  const std::string samples = CORVANE_SAMPLES_DIR;
  struct Case {
    std::vector<std::string> args;
    bool stations;
  };
  const Case cases[] = {{{samples + "/demo.kss"}, false},
                        {{"--merge-duplicates", samples + "/demo-satnogs.txt"}, true}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--csv", Path("all.csv"), "--table", Path("table.csv")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    const std::vector<std::string> csv = Lines(Read("all.csv"), "\r\n");
    // The table ends its lines with LF, the CSV with CRLF.
    const std::vector<std::string> table = Lines(Read("table.csv"), "\n");
    ASSERT_GT(csv.size(), 10u);
    ASSERT_EQ(table.size(), csv.size());

    std::vector<std::string> csvNames;
    std::istringstream header(csv[0]);
    for (std::string name; std::getline(header, name, ';');) csvNames.push_back(name);
    const std::vector<std::string> names = test::CommaSeparatedFields(table[0]);
    ASSERT_GT(names.size(), 70u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"record", "time", "file", "stations"}));
    std::vector<std::size_t> csvColumn;
    // Every channel column of the table must also be a CSV column; csvColumn maps each one to its
    // CSV position.
    for (std::size_t i = 4; i < names.size(); ++i) {
      const auto at = std::find(csvNames.begin(), csvNames.end(), names[i]);
      ASSERT_NE(at, csvNames.end()) << names[i];
      csvColumn.push_back(static_cast<std::size_t>(at - csvNames.begin()));
    }

    int multiStation = 0;
    for (std::size_t n = 1; n < table.size(); ++n) {
      const std::vector<std::string> row = test::CommaSeparatedFields(table[n]);
      ASSERT_EQ(row.size(), names.size()) << table[n];
      EXPECT_EQ(row[0], std::to_string(n));
      // 24 characters, a 'T' at index 10 and a final 'Z' fit the millisecond ISO 8601 form in the
      // comment.
      EXPECT_EQ(row[1].size(), 24u) << row[1];  // YYYY-MM-DDTHH:MM:SS.mmmZ
      EXPECT_EQ(row[1][10], 'T');
      EXPECT_EQ(row[1].back(), 'Z');
      // The file column holds the input path exactly as given on the command line.
      EXPECT_EQ(row[2], c.args.back());
      EXPECT_EQ(row[3].empty(), !c.stations) << row[3];
      // ", " separates the stations of a merged record.
      multiStation += row[3].find(", ") != std::string::npos ? 1 : 0;
      std::vector<std::string> values;
      std::istringstream fields(csv[n]);
      for (std::string field; std::getline(fields, field, ';');) values.push_back(field);
      for (std::size_t i = 4; i < row.size(); ++i) {
        const double full = std::stod(row[i]);
        const double rounded = std::stod(values.at(csvColumn[i - 4]));
        // Rounding to two decimals moves a value by at most 0.005, and the relative term leaves
        // room for large values.
        EXPECT_NEAR(full, rounded, 0.005 + 1e-12 * std::fabs(full)) << names[i] << " of record " << n;
      }
    }
    // At least one merged record must name two stations; without merging there are none.
    EXPECT_EQ(multiStation > 0, c.stations) << "merged pairs name both stations";
  }
  EXPECT_EQ(Run({"--help"}), 0);
  // The help text must list the --table option.
  EXPECT_NE(out_.str().find("--table PATH"), std::string::npos);
}

}  // namespace
}  // namespace corvane
