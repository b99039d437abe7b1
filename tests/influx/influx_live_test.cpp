// corvane-cli --tnc … --influx URL as a child process, against a real
// InfluxDB 1.x that goes down for a while in the middle of the pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cli_child.h"
#include "fake_tnc.h"
#include "influx_server.h"
#include "live_fixture.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The server is down for about 10 s while the TNC keeps sending: the CSV on
// standard output keeps streaming all the while, and once the server is back
// the outbox delivers every record, each once, tagged as from the TNC;
// standard error tells the outage and its end.
TEST(InfluxLive, TncRunKeepsStreamingWhileTheServerIsDownAndLosesNoRecord) {
  const fs::path dir = fs::temp_directory_path() / ("corvane_influx_live_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  InfluxServer server(dir / "influxd");
  ASSERT_EQ(server.Start(), "");
  ASSERT_FALSE(server.Query("CREATE DATABASE tlm").contains("error"));

  // The frames of 80 records (and a few that are not the spacecraft's),
  // 200 ms apart: a pass of some 17 s.
  constexpr std::size_t kFrames = 80;
  const std::vector<Bytes> frames = LogFrames(kFrames, false);
  FakeTnc tnc;
  tnc.Serve({frames, false, std::chrono::milliseconds(200)});
  const fs::path err = dir / "err.txt";
  CliChild cli({"--tnc", "127.0.0.1:" + std::to_string(tnc.Port()), "--csv", "-", "--influx", server.Base() + "/db/tlm"},
               err, {"XDG_STATE_HOME=" + (dir / "state").string(), "XDG_CONFIG_HOME=" + (dir / "config").string()});

  ASSERT_EQ(LineCount(cli.ReadLines(1 + 10, std::chrono::seconds(20))), 11u) << ReadText(err);
  server.Stop();
  const auto down = std::chrono::steady_clock::now();
  // 20 frames take 4 s to arrive; a run that waited on the server would
  // show none of them before the server is back.
  ASSERT_EQ(LineCount(cli.ReadLines(1 + 30, std::chrono::seconds(8))), 31u) << ReadText(err);
  EXPECT_LT(std::chrono::steady_clock::now() - down, std::chrono::seconds(8));
  std::this_thread::sleep_until(down + std::chrono::seconds(10));
  ASSERT_EQ(server.Start(), "");

  ASSERT_EQ(LineCount(cli.ReadLines(1 + kFrames, std::chrono::seconds(20))), 1 + kFrames) << ReadText(err);
  // The outbox waits up to 16 s between attempts after 10 s of failures.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (server.Count("tlm", "batt0_volt") < static_cast<long long>(kFrames) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_EQ(cli.EndWith(SIGINT, std::chrono::seconds(10)), 0) << ReadText(err);

  EXPECT_EQ(server.Count("tlm", "batt0_volt"), static_cast<long long>(kFrames)) << ReadText(err);
  EXPECT_EQ(server.Count("tlm", "batt0_volt", "source='tnc'"), static_cast<long long>(kFrames));
  EXPECT_EQ(ReadText(err).find("not sent yet"), std::string::npos) << ReadText(err);
  // The outage is told as it happens, with the requests waiting, and so is its end.
  const std::string told = ReadText(err);
  EXPECT_TRUE(told.find(" requests wait in ") != std::string::npos || told.find(" request waits in ") != std::string::npos)
      << told;
  EXPECT_NE(ReadText(err).find("the server takes requests again; "), std::string::npos) << ReadText(err);
  server.Stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvane::test
