// corvane-cli on logs cut off by a broken transfer and on files that are not
// logs at all: no crash, no hang, no record from garbage, the records before
// the damage kept, and a message with the system's reason where a file
// cannot be read.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "hostile_fixture.h"
#include "read_fault.h"

namespace corvane::test {
namespace {

struct CutOff {
  const char* name;
  Bytes tail;  // what follows the last complete frame
};

Bytes FirstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// A telemetry frame up to and including its first FESC.
Bytes CutAfterFirstEscape() {
  Bytes frame = DataFrame();
  Put(frame, 120, {kFend});
  const Bytes kiss = Kiss(frame);
  const auto fesc = std::find(kiss.begin() + 1, kiss.end(), kFesc);
  return Bytes(kiss.begin(), fesc + 1);
}

TEST_F(HostileTest, LogCutOffKeepsTheCompleteRecordsBeforeIt) {
  const Bytes complete = TelemetryLog(3);
  const std::string reference = Write("complete.kss", complete);
  ASSERT_EQ(Run({"--csv", (dir_ / "complete.csv").string(), reference}).exitCode, 0);
  const std::string expectedCsv = Read(dir_ / "complete.csv");

  const std::vector<CutOff> cases = {
      {"in an escape", CutAfterFirstEscape()},
      {"in a pointing record", FirstBytes(Kiss(PointingFrame("2026-12-13 01:00:05.0000 UTC;182;13;88")), 20)},
      // All of its telemetry positions arrived, only the closing FEND did not.
      {"in a data frame", FirstBytes(Kiss(DataFrame("QT7ORB", 0x62, 0, 300)), 290)},
  };
  for (const CutOff& cut : cases) {
    SCOPED_TRACE(cut.name);
    const std::string log = Write("cut.kss", Concat({complete, cut.tail}));
    const CliRun summary = Run({log});
    EXPECT_EQ(summary.exitCode, 0);
    EXPECT_EQ(summary.err, "");
    const std::vector<std::uint64_t> row = SummaryRow(summary.out, log);
    ASSERT_EQ(row.size(), 6u) << summary.out;
    EXPECT_EQ(row[3], 3u) << "records";
    EXPECT_EQ(row[4], 1u) << "cut-off frames";

    const CliRun csv = Run({"--csv", (dir_ / "cut.csv").string(), log});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(Read(dir_ / "cut.csv"), expectedCsv);
  }
}

// The disk fails after the first read of a log that takes several: the
// records of the bytes read so far stay, the failure is named with the
// system's reason and the exit code is 1.
TEST_F(HostileTest, ReadErrorInTheMiddleKeepsTheRecordsReadBeforeIt) {
  if (!kCanInjectReadErrors) GTEST_SKIP() << "read errors are injected with ptrace, on x86-64 Linux only";
  const std::string log = Write("failing.kss", TelemetryLog(12000));  // 3 MB
  ASSERT_EQ(Run({"--csv", (dir_ / "all.csv").string(), log}).exitCode, 0);
  const std::string all = Read(dir_ / "all.csv");

  ChildLimits limits;
  limits.readFault = ChildLimits::ReadFault{log, 2};
  const CliRun run = Run({"--csv", (dir_ / "out.csv").string(), log}, limits);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "corvane-cli: " + log + ": Input/output error\n");
  const std::string kept = Read(dir_ / "out.csv");
  const auto lines = std::count(kept.begin(), kept.end(), '\n');
  EXPECT_GT(lines, 1) << "no record of the first read was kept";
  EXPECT_LT(lines, std::count(all.begin(), all.end(), '\n'));
  EXPECT_TRUE(all.starts_with(kept));
}

struct NotALog {
  const char* name;
  std::function<std::string(const fs::path&)> make;  // creates it, returns the reason it cannot be read
  bool unprivileged = false;  // needs a reader whom file permissions bind
};

Bytes RandomBytes(std::size_t count, std::uint64_t seed) {
  Bytes bytes(count);
  for (std::uint8_t& b : bytes) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    b = static_cast<std::uint8_t>(seed >> 56);
  }
  return bytes;
}

// The signature and chunks of a small PNG image; its deflate data is noise
// with FEND and FESC bytes in it, as compressed data has.
std::string Repeated(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

Bytes PngLike() {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
               0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0, 0x5C, 0x72, 0xA8, 0x66, 0, 0, 0x10, 0, 'I', 'D', 'A', 'T'};
  const Bytes noise = RandomBytes(4096, 89);
  png.insert(png.end(), noise.begin(), noise.end());
  const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  png.insert(png.end(), end.begin(), end.end());
  return png;
}

Bytes Utf16Le(std::string_view text) {
  Bytes bytes = {0xFF, 0xFE};
  for (const char c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
  return bytes;
}

// Each goes before a good log in one run: it gives no record, the good log
// still gives all of its own, and the file is named on stderr with what it
// was found to be (or why it cannot be read), with exit code 1.
TEST_F(HostileTest, FilesThatAreNotLogsGiveNoRecordsAndAreNamed) {
  const std::string good = Write("z-good.kss", TelemetryLog(2));
  ASSERT_EQ(Run({"--csv", (dir_ / "good.csv").string(), good}).exitCode, 0);
  const std::string expectedCsv = Read(dir_ / "good.csv");

  const auto file = [](const Bytes& bytes, std::string told) {
    return [bytes, told](const fs::path& path) {
      WriteBytes(path, bytes);
      return told;
    };
  };
  const std::string text = "2024-03-10 09:53:03 frames of the pass\nnothing else\n";
  const std::vector<NotALog> cases = {
      {"png", file(PngLike(), "no record of QT7ORB-1: none of its 18 frames became one (most often: not from QT7ORB-1)")},
      {"random bytes", file(RandomBytes(1 << 20, 7), "no record of QT7ORB-1: none of its 4057 frames became one")},
      {"empty file", file({}, "empty: nothing to decode")},
      {"text", file(Bytes(text.begin(), text.end()), "not a KISS log or frame export (starts with \"2024-03-10 09:53…\"; no FEND in its 52 bytes)")},
      {"UTF-16 export", file(Utf16Le("2024-03-10 09:53:03|8A8A\n"), "UTF-16 text: save the export as UTF-8")},
      {"JSON export without entries", file(Bytes{'[', ']', '\n'}, "SatNOGS DB JSON export without a single entry")},
      {"zeros", file(Bytes(100, 0), "not a KISS log or frame export (starts with \"" + Repeated("\\x00", 16) + "…\"; no FEND in its 100 bytes)")},
      {"directory",
       [](const fs::path& path) {
         fs::create_directory(path);
         return std::string("Is a directory");
       }},
      {"fifo without a writer",
       [](const fs::path& path) {
         EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
         return std::string("empty: nothing to decode");
       }},
      {"file without read permission",
       [](const fs::path& path) {
         WriteBytes(path, TelemetryLog(1));
         fs::permissions(path, fs::perms::none);
         return std::string("Permission denied");
       },
       true},
  };
  for (const NotALog& notALog : cases) {
    SCOPED_TRACE(notALog.name);
    const fs::path path = dir_ / "a-not-a-log";
    const std::string told = notALog.make(path);
    ChildLimits limits;
    if (notALog.unprivileged) limits.asUser = UnprivilegedUser();
    const CliRun run = Run({"--csv", (dir_ / "out.csv").string(), path.string(), good}, limits);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("corvane-cli: " + path.string() + ": " + told, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(Read(dir_ / "out.csv"), expectedCsv);
    fs::remove_all(path);
  }
}

}  // namespace
}  // namespace corvane::test
