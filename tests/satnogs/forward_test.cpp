#include <csignal>

#include "cli.h"
#include "cli_child.h"
#include "live_fixture.h"
#include "satnogs/sids_form.h"
#include "satnogs_fixture.h"

namespace corvane::test {
namespace {

std::string Hex(FrameBytes bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const std::uint8_t byte : bytes) hex += std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
  return hex;
}

TEST(SidsForm, HoldsTheFieldsOfTheConvention) {
  const std::uint8_t ax25[] = {0x82, 0xA0, 0x0F, 0xC0, 0xDB};
  SidsStation station{"99999", "QA1XYZ-7 /x", 45.678, -12.345, "0.1.0"};
  EXPECT_EQ(SidsFormBody(station, 1700000000042, ax25),
            "noradID=99999&source=QA1XYZ-7%20%2Fx&timestamp=2023-11-14T22%3A13%3A20.042Z&frame=82A00FC0DB"
            "&locator=longLat&longitude=12.345W&latitude=45.678N&version=0.1.0");
  station.latitude = -0.5;
  station.longitude = 179.25;
  const std::string south = SidsFormBody(station, 1700000000000, ax25);
  EXPECT_NE(south.find("&timestamp=2023-11-14T22%3A13%3A20.000Z&"), std::string::npos) << south;
  EXPECT_NE(south.find("&longitude=179.25E&latitude=0.5S&"), std::string::npos) << south;
}

class ForwardTest : public SatnogsTest {};

// Forwarding needs the station's call sign and position and the NORAD ID:
// without one the live run does not start and names the key; in a batch
// run --forward is a usage error.
TEST_F(ForwardTest, RefusesToStartWithoutStationKeys) {
  const struct {
    const char* conf;
    const char* missing;
  } cases[] = {
      {"STATION_LATITUDE = 45.6\nSTATION_LONGITUDE = 12.3E\nSATNOGS_NORAD_ID = 99999\n", "STATION_CALLSIGN"},
      {"STATION_CALLSIGN = QA1XYZ\nSTATION_LONGITUDE = 12.3\nSATNOGS_NORAD_ID = 99999\n", "STATION_LATITUDE"},
      {"STATION_CALLSIGN = QA1XYZ\nSTATION_LATITUDE = 95\nSTATION_LONGITUDE = 12.3\nSATNOGS_NORAD_ID = 9\n",
       "STATION_LATITUDE"},
      {"STATION_CALLSIGN = QA1XYZ\nSTATION_LATITUDE = 45.6\nSTATION_LONGITUDE = 12.3\n", "SATNOGS_NORAD_ID"},
  };
  FakeTnc tnc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    WriteConf(c.conf);
    std::ostringstream out, err;
    std::atomic<bool> stop{false};
    const int code = RunCli(std::vector<std::string>{"--tnc", "127.0.0.1:" + std::to_string(tnc.Port()), "--forward"},
                            {out, err, false, &stop}, '.');
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.str().find(std::string(c.missing) + " is not set"), std::string::npos) << err.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunCli(std::vector<std::string>{"--forward", "log.kss"}, {out, err, false, nullptr}, '.'), 2);
  EXPECT_NE(err.str().find("--forward goes with --tnc"), std::string::npos) << err.str();
}

// A SiDS server that takes a third of the frames, is down (503) for the
// next third of the run and then takes the rest: every frame a record was
// made of arrives once, in the order received, with the station's fields.
TEST_F(ForwardTest, FramesReachTheServerOnceInOrderThroughAnOutage) {
  constexpr std::size_t kFrames = 1000;
  std::vector<Bytes> frames = LogFrames(kFrames, false, 7);
  const Bytes joined = Joined(frames);
  std::ofstream(dir_ / "sent.kss", std::ios::binary)
      .write(reinterpret_cast<const char*>(joined.data()), static_cast<std::streamsize>(joined.size()));
  Records expected;
  DecodeFile(LogDecoder(expected), (dir_ / "sent.kss").string());
  ASSERT_EQ(expected.RecordCount(), static_cast<std::int64_t>(kFrames));

  std::mutex mutex;
  std::vector<std::string> taken;
  std::atomic<int> refusedWhileDown{0};
  std::atomic<bool> down{false};
  StandInServer server([&](const StandInRequest& request) -> StandInAnswer {
    if (down) {
      ++refusedWhileDown;
      return {503, {}, "maintenance", false};
    }
    const std::lock_guard lock(mutex);
    taken.push_back(request.body);
    if (taken.size() == kFrames / 3) down = true;
    return {201, {}, "", false};
  });
  WriteConf("SIDS_URL = " + server.Base() + "/api/telemetry/\nSTATION_CALLSIGN = QA1XYZ\n"
            "STATION_LATITUDE = 45.678\nSTATION_LONGITUDE = -12.345\nSATNOGS_NORAD_ID = 99999\n");
  FakeTnc tnc;
  tnc.Serve({frames, false, std::chrono::microseconds(2000)});
  CliChild cli({"--tnc", "127.0.0.1:" + std::to_string(tnc.Port()), "--forward"}, dir_ / "err.txt",
               ConfEnvironment());
  // Down from the first third taken until the TNC has sent its last frame
  // and the server refused a few tries: the middle third waits in the outbox.
  ASSERT_TRUE(WaitFor([&] { return down.load(); })) << Read(dir_ / "err.txt");
  ASSERT_TRUE(WaitFor([&] { return tnc.AllSent() && refusedWhileDown >= 2; })) << Read(dir_ / "err.txt");
  down = false;
  const auto allTaken = [&] {
    const std::lock_guard lock(mutex);
    return taken.size() >= kFrames;
  };
  for (int i = 0; i < 3 && !allTaken(); ++i) WaitFor(allTaken);
  ASSERT_EQ(cli.EndWith(SIGINT, std::chrono::seconds(10)), 0) << Read(dir_ / "err.txt");

  const std::lock_guard lock(mutex);
  ASSERT_EQ(taken.size(), kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) {
    const TelemetryRecord record = expected.At(static_cast<std::int64_t>(i) + 1);
    const FrameBytes positions = record.Frame();
    const std::string frame = Hex(positions.subspan(1, positions.size() - 2));
    ASSERT_NE(taken[i].find("&frame=" + frame + "&"), std::string::npos) << "frame " << i + 1 << ": " << taken[i];
    ASSERT_TRUE(taken[i].starts_with("noradID=99999&source=QA1XYZ&timestamp=")) << taken[i];
    ASSERT_TRUE(taken[i].ends_with("&locator=longLat&longitude=12.345W&latitude=45.678N&version=0.1.0")) << taken[i];
  }
  const std::string err = Read(dir_ / "err.txt");
  EXPECT_NE(err.find("HTTP 503: maintenance; "), std::string::npos) << err;
  EXPECT_NE(err.find(" frames wait in "), std::string::npos) << err;
  EXPECT_NE(err.find("the server takes frames again"), std::string::npos) << err;
}

}  // namespace
}  // namespace corvane::test
