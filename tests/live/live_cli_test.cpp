#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "cli.h"
#include "input_feed.h"
#include "cli_child.h"
#include "csv_export.h"
#include "jsonl_export.h"
#include "live_fixture.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

class LiveCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvane_live_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "recording");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Append(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  fs::path dir_;
};

// The CSV streams to standard output while the TNC sends, the JSON lines go
// to a file as they come, the recording holds the stream; SIGINT ends the
// run with every output complete and exit code 0.
TEST_F(LiveCliTest, TncRunStreamsUntilSigintAndLeavesCompleteOutputs) {
  const std::vector<Bytes> frames = LogFrames(30, false);
  FakeTnc tnc;
  tnc.Serve({frames, false, std::chrono::microseconds(500)});
  const fs::path jsonl = dir_ / "live.jsonl";
  CliChild cli({"--tnc", "127.0.0.1:" + std::to_string(tnc.Port()), "--record-log", (dir_ / "recording").string(),
                "--csv", "-", "--jsonl", jsonl.string()},
               dir_ / "err.txt");
  const std::string& streamed = cli.ReadLines(31, std::chrono::seconds(20));
  ASSERT_EQ(Lines(streamed), 31u) << "header and 30 records before the end\n" << Read(dir_ / "err.txt");
  EXPECT_TRUE(WaitFor([&] { return Lines(Read(jsonl)) == 30u; }));  // written as they came

  ASSERT_EQ(cli.EndWith(SIGINT, std::chrono::seconds(10)), 0) << Read(dir_ / "err.txt");
  Records recorded;
  for (const auto& entry : fs::directory_iterator(dir_ / "recording")) DecodeFile(LogDecoder(recorded), entry.path());
  ASSERT_EQ(recorded.RecordCount(), 30);
  std::string csv = CsvHeaderLine() + "\r\n";
  for (std::int64_t n = 1; n <= 30; ++n) csv += CsvDataLine(recorded.At(n), '.') + "\r\n";
  EXPECT_EQ(cli.Out(), csv);
  EXPECT_EQ(Lines(Read(jsonl)), 30u);
  const std::string err = Read(dir_ / "err.txt");
  EXPECT_NE(err.find("corvane-cli: connected to 127.0.0.1:" + std::to_string(tnc.Port()) + "\n"), std::string::npos)
      << err;
}

// A log followed while it is written: its JSON lines stream out as the log
// grows and are those of the finished log; SIGTERM ends the run cleanly.
TEST_F(LiveCliTest, FollowedLogStreamsAsItGrowsUntilSigterm) {
  const std::vector<Bytes> frames = LogFrames(20, true);
  const std::size_t half = frames.size() / 2;
  const fs::path log = dir_ / "pass.kss";
  Append(log, Joined({frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(half)}));
  Records firstHalf;
  DecodeFile(LogDecoder(firstHalf), log.string());

  CliChild cli({"--follow", log.string(), "--jsonl", "-"}, dir_ / "err.txt");
  ASSERT_EQ(Lines(cli.ReadLines(static_cast<std::size_t>(firstHalf.RecordCount()), std::chrono::seconds(20))),
            static_cast<std::size_t>(firstHalf.RecordCount()));
  for (std::size_t i = half; i < frames.size(); ++i) Append(log, frames[i]);
  Records whole;
  DecodeFile(LogDecoder(whole), log.string());
  cli.ReadLines(static_cast<std::size_t>(whole.RecordCount()), std::chrono::seconds(20));
  ASSERT_EQ(cli.EndWith(SIGTERM, std::chrono::seconds(10)), 0) << Read(dir_ / "err.txt");
  std::string expected;
  for (std::int64_t n = 1; n <= whole.RecordCount(); ++n) expected += JsonlLine(whole.At(n), n) + "\n";
  EXPECT_EQ(cli.Out(), expected);
}

// A TNC that sends no KISS at all (a wrong port, a modem in another mode)
// is told as such when the run ends, not left as 0 records.
TEST_F(LiveCliTest, TncSendingNoKissIsTold) {
  FakeTnc tnc;
  tnc.Serve({{Bytes(300, 'x')}, false, std::chrono::microseconds(0)});
  CliChild cli({"--tnc", "127.0.0.1:" + std::to_string(tnc.Port()), "--csv", "-"}, dir_ / "err.txt");
  ASSERT_TRUE(WaitFor([&] { return Read(dir_ / "err.txt").find("connected to") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(cli.EndWith(SIGINT, std::chrono::seconds(10)), 0);
  const std::string err = Read(dir_ / "err.txt");
  EXPECT_NE(err.find(": no KISS frame in the 300 bytes received"), std::string::npos) << err;
}

// An export is read whole and ordered by time, so it cannot be followed: a
// followed export is refused with its form named, never read as no records.
TEST_F(LiveCliTest, FollowedExportIsRefusedNamingItsForm) {
  const struct {
    const char* file;
    const char* content;
    const char* form;
  } cases[] = {
      {"frames.txt", "2024-03-10 09:53:03|8A\n", "a SatNOGS DB text export cannot be followed"},
      {"frames.json", "[]", "a SatNOGS DB JSON export cannot be followed"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / c.file) << c.content;
    CliChild cli({"--follow", (dir_ / c.file).string(), "--csv", "-"}, dir_ / "err.txt");
    EXPECT_EQ(cli.EndWith(0, std::chrono::seconds(10)), 1) << c.file;  // ends on its own
    const std::string err = Read(dir_ / "err.txt");
    EXPECT_NE(err.find((dir_ / c.file).string() + ": " + c.form), std::string::npos) << err;
  }
}

// An output that cannot be written while a live run goes on is told at once,
// with the system's reason; the run keeps decoding until the signal and then
// exits with 1.
TEST_F(LiveCliTest, FailedLiveOutputIsToldAtOnceAndEndsTheRunWithOne) {
  const fs::path log = dir_ / "pass.kss";
  Append(log, Joined(LogFrames(5, true)));
  for (const char* option : {"--csv", "--jsonl"}) {
    SCOPED_TRACE(option);
    const fs::path errPath = dir_ / "err.txt";
    CliChild cli({"--follow", log.string(), option, "/dev/full"}, errPath);
    const std::string told = "corvane-cli: cannot write /dev/full: No space left on device\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Read(errPath).find(told) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string whileRunning = Read(errPath);
    EXPECT_NE(whileRunning.find(told), std::string::npos) << whileRunning;
    EXPECT_EQ(cli.EndWith(SIGINT, std::chrono::seconds(10)), 1);
    const std::string err = Read(errPath);
    EXPECT_NE(err.find("stopped following"), std::string::npos) << err;
    EXPECT_NE(err.find("corvane-cli: cannot write /dev/full: No space left on device ("), std::string::npos) << err;
  }
}

// Five minutes pass at every look at the clock; the run is stopped once
// `stopAfter` has passed since the start.
class HurriedClock : public LiveClock {
 public:
  HurriedClock(std::chrono::minutes stopAfter, std::atomic<bool>& stop) : stopAfter_(stopAfter), stop_(stop) {}
  std::chrono::system_clock::time_point Now() override {
    now_ += std::chrono::minutes(5);
    if (now_ - start_ >= stopAfter_) stop_ = true;
    return now_;
  }
  bool Sleep(std::chrono::milliseconds /*pause*/, const std::atomic<bool>& stop) override { return !stop.load(); }

 private:
  const std::chrono::system_clock::time_point start_ = UtcTime(2026, 12, 13, 10, 0, 0, 0);
  std::chrono::system_clock::time_point now_ = start_;
  std::chrono::minutes stopAfter_;
  std::atomic<bool>& stop_;
};

// While connected, every 10 minutes of silence is told with the age of the
// last frame (or of the connection, before the first frame).
TEST(LiveCliSilence, EveryTenMinutesOfSilenceTellsWhenTheLastFrameCame) {
  struct Case {
    std::vector<Bytes> pieces;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {{Joined(LogFrames(1, false))}, {"last frame 10 min ago", "last frame 20 min ago", "last frame 30 min ago"}},
      {{}, {"no frame since connecting 10 min ago", "no frame since connecting 20 min ago"}},
  };
  for (const Case& c : cases) {
    FakeTnc tnc;
    tnc.Serve({c.pieces, /*closeAtEnd=*/false});
    std::atomic<bool> stop{false};
    const auto clock = std::make_shared<HurriedClock>(std::chrono::minutes(c.pieces.empty() ? 25 : 50), stop);
    std::ostringstream out, err;
    const std::string peer = "127.0.0.1:" + std::to_string(tnc.Port());
    const std::vector<std::string> args = {"--tnc", peer};
    ASSERT_EQ(RunCli(args, {out, err, false, &stop, nullptr, clock}, '.'), 0) << err.str();
    std::string reminders;
    std::istringstream lines(err.str());
    for (std::string line; std::getline(lines, line);)
      if (line.find(" min ago") != std::string::npos) reminders += line + "\n";
    std::string expected;
    for (const std::string& told : c.told) expected += "corvane-cli: " + peer + ": " + told + "\n";
    EXPECT_EQ(reminders, expected) << err.str();
  }
}

// A TNC that refuses: corvane-cli tries again after 1, 2 and 4 s and then
// every KISS_RETRY_MAX_S (5 s unless the user's conf.ini says otherwise),
// as the window does, and tells each pause.
TEST_F(LiveCliTest, ReconnectPausesGrowToTheLongestPauseOfConfIni) {
  struct Case {
    const char* confIni;  // null: none
    std::vector<int> seconds;
  };
  const Case cases[] = {{nullptr, {1, 2, 4, 5, 5}}, {"KISS_RETRY_MAX_S=3\n", {1, 2, 3, 3, 3}}};
  for (const Case& c : cases) {
    const fs::path config = dir_ / (c.confIni ? "config" : "no-config");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (c.confIni) {
      fs::create_directories(config / "corvane");
      std::ofstream(config / "corvane" / "conf.ini") << c.confIni;
    }
    FakeTnc refusing(/*listenNow=*/false);
    std::atomic<bool> stop{false};
    const auto clock = std::make_shared<FakeClock>(UtcTime(2026, 12, 13, 10, 0, 0, 0));
    clock->onSleep = [&] {
      if (clock->Pauses().size() >= c.seconds.size()) stop = true;
    };
    std::ostringstream out, err;
    const std::string peer = "127.0.0.1:" + std::to_string(refusing.Port());
    const std::vector<std::string> args = {"--tnc", peer};
    RunCli(args, {out, err, false, &stop, nullptr, clock}, '.');
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");

    std::vector<std::chrono::milliseconds> expected;
    std::string told;
    for (const int s : c.seconds) {
      expected.emplace_back(std::chrono::seconds(s));
      told += "reconnecting in " + std::to_string(s) + " s\n";
    }
    EXPECT_EQ(clock->Pauses(), expected) << err.str();
    std::string reconnects;
    std::istringstream lines(err.str());
    for (std::string line; std::getline(lines, line);)
      if (const auto at = line.find("reconnecting in"); at != std::string::npos) reconnects += line.substr(at) + "\n";
    EXPECT_EQ(reconnects, told) << err.str();
  }
}

}  // namespace
}  // namespace corvane::test
