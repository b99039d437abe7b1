/*
 * Checks, without a server, how channels become InfluxDB field keys, how PointWriter turns records
 * into line-protocol points, how PointRequests cuts points into requests, and how
 * ResolveInfluxTarget turns an --influx URL, the environment and a secrets file into a write
 * endpoint. Records are filled by BeginFile, SetStation and SetUtc, whose settings hold for every
 * later Append until changed. Points carry nanosecond stamps, and records of one station and stamp
 * lie 1 ns apart in their order. The target fixture points XDG_CONFIG_HOME at a folder that does
 * not exist, so no user's secrets file is read unless a test sets it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>

#include "channel_table.h"
#include "influx/influx_target.h"
#include "influx/line_protocol.h"
#include "influx/point_requests.h"
#include "influx_env.h"
#include "input_feed.h"
#include "log_decoder.h"
#include "station_formats.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The cases demand that a lower-to-upper step starts a new word ("aPwrBusV" gives "a_pwr_bus_v"),
// that a run of capitals stays one word ("RX" gives "rx"), and that a space plus '#' become a
// single underscore ("Gyro #1" gives "gyro_1").
TEST(InfluxPoints, FieldKeysAreCsvHeadersInLowerSnakeCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Batt0 Volt", "batt0_volt"},     {"daughter_aPwrBusV", "daughter_a_pwr_bus_v"},
      {"Gyro #1", "gyro_1"},            {"Uplink_RX_Counter", "uplink_rx_counter"},
      {"SP1 Temp", "sp1_temp"},         {"UserTime", "user_time"},
      {"fiveV_plPwrCurr", "five_v_pl_pwr_curr"}, {"Sun #3 Y", "sun_3_y"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(InfluxFieldKey(name), key) << name;
  // Two channels under one key would overwrite each other's values.
  std::set<std::string> keys;
  // Every named channel in the table must get its own key; insert returns false in .second for a
  // key already seen. Channels with an empty name are skipped.
  for (const Channel& channel : ChannelTable) {
    if (!channel.name.empty()) {
      EXPECT_TRUE(keys.insert(InfluxFieldKey(channel.name)).second) << channel.name;
    }
  }
}

// Splits text on '\n' without the newlines; a final newline adds no empty line, because getline
// fails at the end of input.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The values cover each way a field is written: a fraction at full precision, whole numbers as
// integers with an 'i' suffix (4000000000 needs more than 32 bits), 1e-7 in exponent form, and
// NaN, which is left out. sp1_temp=0 has no 'i' while user_time=0i does, so the suffix depends on
// the channel, not only on whether the value is whole.
TEST(InfluxPoints, RecordsBecomePointsKeptApartByPosition) {
  Records records;
  std::array<double, kChannelSlots> values{};
  values[ChannelIndex("Batt0 Volt")] = 3.9277380933637516;
  values[ChannelIndex("Mag #1 X")] = -155;
  values[ChannelIndex("Processes")] = 4000000000.0;
  values[ChannelIndex("Az")] = std::nan("");
  values[ChannelIndex("El")] = 1e-7;
  const std::uint8_t frame[] = {0};
  // A space and a quote in the file name test escaping in the record_file string field.
  records.BeginFile("logs/a \"b\".kss");
  // A space, a comma and '=' must each be backslash-escaped in the station tag value.
  records.SetStation("St A,1=x");
  records.SetUtc(" 2026-12-13 01:42:06.444 UTC");
  // Three records with the same station and stamp get offsets of 0, 1 and 2 ns.
  for (int i = 0; i < 3; ++i) records.Append(frame, values);
  records.SetStation("");
  records.Append(frame, values);  // same time, no station: a point of its own
  // A record without a stamp gives no point; it is counted in Tally().withoutTime.
  records.SetUtc("");
  records.Append(frame, values);

  PointWriter writer;
  std::string text;
  // Records are numbered from 1 to RecordCount().
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) writer.Append(text, records.At(n), "satnogs");
  const std::vector<std::string> lines = Lines(text);
  // Five records but four lines, because the last record has no stamp.
  ASSERT_EQ(lines.size(), 4u) << text;
  const std::string& first = lines[0];
  EXPECT_TRUE(first.starts_with("qt7orb1,source=satnogs,station=St\\ A\\,1\\=x user_time=0i,")) << first;
  EXPECT_NE(first.find(",batt0_volt=3.9277380933637516,"), std::string::npos) << first;
  EXPECT_NE(first.find(",mag_1_x=-155i,"), std::string::npos) << first;
  EXPECT_NE(first.find("processes=4000000000i,"), std::string::npos) << first;
  EXPECT_NE(first.find(",el=1e-07,"), std::string::npos) << first;
  EXPECT_NE(first.find(",sp1_temp=0,"), std::string::npos) << first;
  EXPECT_EQ(first.find("az="), std::string::npos) << "NaN is left out";
  EXPECT_EQ(first.find("rtc="), std::string::npos) << "a slot that holds no field";
  EXPECT_TRUE(first.ends_with(R"(,record_file="logs/a \"b\".kss" 1797126126444000000)")) << first;
  EXPECT_TRUE(lines[1].ends_with(" 1797126126444000001"));
  EXPECT_TRUE(lines[2].ends_with(" 1797126126444000002"));
  EXPECT_TRUE(lines[3].starts_with("qt7orb1,source=satnogs user_time=")) << lines[3];
  EXPECT_TRUE(lines[3].ends_with(" 1797126126444000000")) << lines[3];
  // Each of the four points had one NaN (az), so nonFiniteValues is 4. The record without a stamp
  // adds nothing to it, although it holds a NaN too.
  EXPECT_EQ(writer.Tally().points, 4u);
  EXPECT_EQ(writer.Tally().withoutTime, 1u);
  EXPECT_EQ(writer.Tally().nonFiniteValues, 4u);
}

// The writer keeps the texts of the last run: records whose file, station,
// time stamp or source differ from the one before get their own.
TEST(InfluxPoints, EveryPointTellsItsOwnRun) {
  // One row per appended record: what is set before Append, the source passed to the writer, and
  // the start, file field and stamp its point must show.
  struct Run {
    std::string file, station, utc, source, head, fileField, time;
  };
  // Row 2 changes only the file and still gets offset 1, so the offset counts per station and
  // stamp, not per file. Row 3 adds a station and goes back to offset 0. Row 4 changes the stamp
  // and the source.
  const Run runs[] = {
      {"a.kss", "", " 2026-12-13 01:42:06.444 UTC", "log", "qt7orb1,source=log ", "record_file=\"a.kss\"",
       " 1797126126444000000"},
      {"b.kss", "", " 2026-12-13 01:42:06.444 UTC", "log", "qt7orb1,source=log ", "record_file=\"b.kss\"",
       " 1797126126444000001"},
      {"b.kss", "S", " 2026-12-13 01:42:06.444 UTC", "log", "qt7orb1,source=log,station=S ",
       "record_file=\"b.kss\"", " 1797126126444000000"},
      {"b.kss", "S", " 2026-12-13 01:42:07.000 UTC", "tnc", "qt7orb1,source=tnc,station=S ",
       "record_file=\"b.kss\"", " 1797126127000000000"},
      {"b.kss", "S", "", "tnc", "", "", ""},  // no time stamp: no point
      {"a.kss", "", " 2026-12-13 01:42:07.000 UTC", "log", "qt7orb1,source=log ", "record_file=\"a.kss\"",
       " 1797126127000000000"},
  };
  Records records;
  const std::uint8_t frame[] = {0};
  const std::array<double, kChannelSlots> values{};
  for (const Run& run : runs) {
    records.BeginFile(run.file);
    records.SetStation(run.station);
    records.SetUtc(run.utc);
    records.Append(frame, values);
  }
  PointWriter writer;
  std::string text;
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) {
    // The source is passed for each point, not stored in the record, so it is taken from the row
    // of that record.
    const std::string source = runs[n - 1].source;
    writer.Append(text, records.At(n), source);
  }
  const std::vector<std::string> lines = Lines(text);
  // Six rows, one without a stamp, give five lines.
  ASSERT_EQ(lines.size(), 5u) << text;
  std::size_t line = 0;
  for (const Run& run : runs) {
    // The row without a stamp has no line, so it is skipped to keep line aligned with the rows.
    if (run.utc.empty()) continue;
    const std::string& point = lines[line++];
    EXPECT_TRUE(point.starts_with(run.head)) << point;
    // record_file is the last field, just before the space and the stamp.
    EXPECT_TRUE(point.ends_with("," + run.fileField + run.time)) << point;
  }
}

// --influx formats on two threads: its requests hold the points one thread
// writes, in the same order, cut at the same places, byte for byte. The
// records come from two files of two sources, and two stations that hear
// frames of one time stamp, so points are kept apart by their positions.
TEST(InfluxPoints, TwoThreadsWriteTheRequestsOfOne) {
  const fs::path dir = fs::temp_directory_path() / ("corvane_influx_requests_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A synthetic pass in export-text form, written to a file so that it is decoded like a real one.
  const std::vector<std::uint8_t> export_ = logsynth::GenerateForm({3000, 0, 3}, logsynth::OutputForm::ExportText);
  std::ofstream(dir / "pass.txt", std::ios::binary).write(reinterpret_cast<const char*>(export_.data()),
                                                          static_cast<std::streamsize>(export_.size()));
  Records records;
  LogDecoder decoder(records);
  // Both files are decoded into the same Records, so the points change file, source and station
  // along the way.
  DecodeFile(decoder, (dir / "pass.txt").string());
  DecodeFile(decoder, std::string(CORVANE_SAMPLES_DIR) + "/demo.kss");
  // The records are in memory by now, so the folder can go.
  fs::remove_all(dir);
  const auto source = [](const TelemetryRecord& record) { return record.File().ends_with(".txt") ? "satnogs" : "log"; };

  constexpr std::size_t kPoints = 7;  // small requests: many handed between the threads
  // The one-thread result starts with one empty request; each following line appends to the last
  // one.
  std::vector<std::string> oneThread(1);
  PointWriter writer;
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) {
    writer.Append(oneThread.back(), records.At(n), source(records.At(n)));
    // A new request starts whenever the tally reaches a multiple of kPoints (after points 7, 14,
    // 21, …), mirroring where PointRequests cuts.
    if (writer.Tally().points % kPoints == 0) oneThread.emplace_back();
  }
  std::vector<std::string> twoThreads;
  // The callback receives each finished request's text, in the order they are finished.
  PointRequests requests(kInfluxMeasurement, kPoints, [&](std::string_view text) { twoThreads.emplace_back(text); });
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) requests.Add(records.At(n), source(records.At(n)));
  // Flush hands over the last, partly filled request.
  requests.Flush();

  const std::string all = std::accumulate(oneThread.begin(), oneThread.end(), std::string());
  // These three checks make sure the input really has stations, same-stamp offsets and log points,
  // so an equal comparison proves something.
  ASSERT_NE(all.find(",station=") , std::string::npos);
  // A line ending in "000001" is a point placed 1 ns after another of its stamp and station.
  ASSERT_NE(all.find("000001\n"), std::string::npos) << "no two points of one time stamp and station";
  ASSERT_NE(all.find("qt7orb1,source=log "), std::string::npos);
  ASSERT_EQ(twoThreads.size(), oneThread.size());
  for (std::size_t i = 0; i < oneThread.size(); ++i) ASSERT_EQ(twoThreads[i], oneThread[i]) << "request " << i;
  EXPECT_EQ(requests.Tally().points, writer.Tally().points);
}

// A request that waits ends once its first point is old enough: live
// records trickle in, and their points go out within a second.
TEST(InfluxPoints, RequestEndsWhenItsFirstPointIsOld) {
  Records records;
  const std::uint8_t frame[] = {0};
  records.BeginFile("a.kss");
  records.SetUtc(" 2026-12-13 01:42:06.444 UTC");
  for (int i = 0; i < 5; ++i) records.Append(frame);
  std::vector<std::string> sent;
  // With room for 5000 points, size never ends a request here; only age does.
  PointRequests requests(kInfluxMeasurement, 5000, [&](std::string_view text) { sent.emplace_back(text); });
  for (std::int64_t n = 1; n <= 3; ++n) requests.Add(records.At(n), "tnc");
  // A one-hour age is not reached, so nothing is sent.
  requests.EndIfOlderThan(std::chrono::hours(1));
  // A zero age ends the waiting request of three points.
  requests.EndIfOlderThan(std::chrono::seconds(0));
  for (std::int64_t n = 4; n <= 5; ++n) requests.Add(records.At(n), "tnc");
  // Flush sends the two points added after that.
  requests.Flush();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Lines(sent[0]).size(), 3u);
  EXPECT_EQ(Lines(sent[1]).size(), 2u);
  // The fifth record still gets offset 4: all five share a stamp and have no station, and the
  // count continues across requests.
  EXPECT_TRUE(sent[1].ends_with(" 1797126126444000004\n")) << sent[1];
}

class InfluxTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs out of each other's folders.
    config_ = fs::temp_directory_path() / ("corvane_influx_config_" + std::to_string(::getpid()));
    fs::create_directories(config_ / "corvane");
  }
  void TearDown() override { fs::remove_all(config_); }
  fs::path config_;
  // Tests that need a real config folder add their own ScopedEnv. It is destroyed first and puts
  // this value back, and then this one restores the value the process started with.
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", "/nonexistent-corvane-config"};
};

TEST_F(InfluxTargetTest, UrlsResolveToWriteEndpoints) {
  // Credentials come only from the environment here; one URL below is rejected for carrying a
  // password.
  const test::ScopedEnv token("INFLUX_TOKEN", "tok");
  const test::ScopedEnv password("INFLUX_PASSWORD", "pw");
  struct Case {
    std::string url, writeUrl, error;
  };
  // A prefix before /db is kept ("/proxy"), a user name leaves the URL, spaces become %20, and
  // /org/…/bucket/… goes to the /api/v2/write endpoint.
  const Case cases[] = {
      {"http://127.0.0.1:8086/db/tlm", "http://127.0.0.1:8086/write?db=tlm&precision=ns", ""},
      {"https://ops@h:8086/proxy/db/my db", "https://h:8086/proxy/write?db=my%20db&precision=ns", ""},
      {"http://h:8086/org/my org/bucket/tlm", "http://h:8086/api/v2/write?org=my%20org&bucket=tlm&precision=ns", ""},
      {"http://u:secret@h:8086/db/tlm", "", "a password on the command line"},
      {"ftp://h/db/tlm", "", "not an http:// or https:// URL"},
      {"http://h:8086/write?db=tlm", "", "not http://HOST:PORT/db/DATABASE"},
      {"http://h:8086/bucket/tlm", "", "not http://HOST:PORT/db/DATABASE"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<InfluxTarget> target = ResolveInfluxTarget(c.url, error);
    // When no target comes back, "" is compared with the expected URL, which is empty for the
    // failing cases.
    EXPECT_EQ(target ? target->writeUrl : "", c.writeUrl) << c.url;
    // For the cases that succeed, the expected error is "", which find locates at 0 in any string,
    // so whatever error holds passes.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.url << ": " << error;
  }
  std::string error;
  // A user name in the URL takes its password from INFLUX_PASSWORD; the /org/…/bucket/… form takes
  // INFLUX_TOKEN. error is reused here unchecked.
  EXPECT_EQ(ResolveInfluxTarget("http://ops@h:8086/db/tlm", error)->password, "pw");
  EXPECT_EQ(ResolveInfluxTarget("http://h:8086/org/o/bucket/b", error)->token, "tok");
}

TEST_F(InfluxTargetTest, OnlyServersOnThisMachineGetPlainBodies) {
  // The "ops@" case needs a password to resolve at all.
  const test::ScopedEnv password("INFLUX_PASSWORD", "pw");
  struct Case {
    std::string url;
    bool gzip;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8086/db/tlm", false},
      {"http://127.3.0.9/db/tlm", false},
      {"http://ops@LocalHost:8086/db/tlm", false},
      {"http://[::1]:8086/db/tlm", false},
      {"http://ground.example.org:8086/db/tlm", true},
      {"http://localhost.example.org/db/tlm", true},
      {"http://127.0.0.1.example.org/db/tlm", true},
      {"http://10.0.0.127:8086/db/tlm", true},
      {"http://[::2]:8086/db/tlm", true},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<InfluxTarget> target = ResolveInfluxTarget(c.url, error);
    // ASSERT stops before dereferencing an empty target.
    ASSERT_TRUE(target) << c.url << ": " << error;
    EXPECT_EQ(target->gzip, c.gzip) << c.url;
  }
}

TEST_F(InfluxTargetTest, SecretsFileMustBePrivate) {
  // This scope points XDG_CONFIG_HOME at the real folder, where the secrets file lives.
  const test::ScopedEnv xdg("XDG_CONFIG_HOME", config_.string());
  // With INFLUX_TOKEN removed, the token can only come from the file.
  const test::ScopedEnv noToken("INFLUX_TOKEN", nullptr);
  const fs::path secrets = config_ / "corvane" / "influx-secrets";
  // Mixed CRLF and LF line ends must both be read.
  std::ofstream(secrets) << "password=pw\r\ntoken=from-file\n";
  ::chmod(secrets.c_str(), 0640);
  std::string error;
  // Mode 0640 gives the group read access, so the file is refused.
  EXPECT_FALSE(ResolveInfluxTarget("http://h:8086/org/o/bucket/b", error));
  // The error names the file and its mode.
  EXPECT_NE(error.find(secrets.string() + ": readable by other users (mode 0640)"), std::string::npos) << error;
  // The secret itself never appears in the error.
  EXPECT_EQ(error.find("from-file"), std::string::npos);

  ::chmod(secrets.c_str(), 0600);
  // error was filled by the refusal above and is reused.
  error.clear();
  const std::optional<InfluxTarget> target = ResolveInfluxTarget("http://h:8086/org/o/bucket/b", error);
  ASSERT_TRUE(target) << error;
  EXPECT_EQ(target->token, "from-file");

  // With neither the file nor INFLUX_TOKEN, resolving must fail and tell where a token can come
  // from.
  fs::remove(secrets);
  EXPECT_FALSE(ResolveInfluxTarget("http://h:8086/org/o/bucket/b", error));
  EXPECT_NE(error.find("no token: set INFLUX_TOKEN"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvane
