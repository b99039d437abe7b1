// corvane-cli --influx against a real InfluxDB 1.x and a stand-in for 2.x.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "channel_table.h"
#include "cli.h"
#include "influx/influx_sender.h"
#include "influx/influx_target.h"
#include "influx/line_protocol.h"
#include "influx_env.h"
#include "influx_server.h"
#include "logsynth.h"
#include "utc_time.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kDemo = std::string(CORVANE_SAMPLES_DIR) + "/demo.kss";

// Reads a ';'-separated CSV file into rows of cells, without its header line.
std::vector<std::vector<std::string>> CsvRows(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ';');) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

// Each test gets a folder named with the process id and the test name, and has XDG state and
// config point inside it, so outboxes and conf.ini files never mix.
class CliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvane_influx_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // ScopedEnv cannot be copied or assigned, so it lives in an optional and is built once dir_ is
    // known; the fixture's destruction restores both variables.
    state_.emplace("XDG_STATE_HOME", (dir_ / "state").string());
    config_.emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Clears both streams, so each check sees only this run's output.
  int Cli(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunCli(args, {out_, err_}, '.');
  }

  fs::path dir_;
  std::optional<test::ScopedEnv> state_, config_;
  std::ostringstream out_, err_;
};

class InfluxServerTest : public CliRun {
 protected:
  void SetUp() override {
    CliRun::SetUp();
    // Built in SetUp, because its folder depends on dir_.
    server_.emplace(dir_ / "influxd");
    // A machine without influxd fails here rather than passing untested.
    const std::string problem = server_->Start();
    ASSERT_EQ(problem, "");
    // The tests write to database tlm, which must exist first.
    ASSERT_FALSE(server_->Query("CREATE DATABASE tlm").contains("error"));
  }
  void TearDown() override {
    // Stops influxd before its data folder is removed.
    server_.reset();
    CliRun::TearDown();
  }
  std::string Url() const { return server_->Base() + "/db/tlm"; }

  std::optional<test::InfluxServer> server_;
};

TEST_F(InfluxServerTest, DemoLogBecomesOnePointPerRecordAsItsCsvSays) {
  const fs::path csv = dir_ / "demo.csv";
  // The CSV written in the same run is the reference for the stored values.
  ASSERT_EQ(Cli({"--influx", Url(), "--csv", csv.string(), kDemo}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(server_->Count("tlm", "batt0_volt"), 300);
  EXPECT_EQ(server_->Count("tlm", "record_file", "source='log'"), 300);

  const auto rows = CsvRows(csv);
  ASSERT_EQ(rows.size(), 300u);
  const char* channels[] = {"Batt0 Volt", "SP1 Temp", "Mag #1 X", "Gyro #2", "Az"};
  // The earliest point is compared with the first CSV row, the latest with the last.
  for (const auto& [order, row] : {std::pair{"ASC", rows.front()}, std::pair{"DESC", rows.back()}}) {
    const json point = server_->Query(
        "SELECT batt0_volt, sp1_temp, mag_1_x, gyro_2, az FROM qt7orb1 ORDER BY time " + std::string(order) + " LIMIT 1",
        "tlm")["series"][0]["values"][0];
    for (std::size_t i = 0; i < std::size(channels); ++i) {
      // A CSV row has one cell per channel slot, so ChannelIndex picks the cell.
      const double csvValue = std::stod(row[static_cast<std::size_t>(ChannelIndex(channels[i]))]);
      // Checked within 0.005; the JSON-lines test below checks exact equality.
      EXPECT_NEAR(point[i + 1].get<double>(), csvValue, 0.005) << order << ' ' << channels[i];
    }
  }

  // The same points again: each overwrites itself.
  ASSERT_EQ(Cli({"--influx", Url(), kDemo}), 0) << err_.str();
  // Points with the same measurement, tags and stamp replace each other, so the count stays 300.
  EXPECT_EQ(server_->Count("tlm", "batt0_volt"), 300);
}

// A long log goes in several requests; what the server gives back is what
// the JSON lines say, to the last bit of every double.
TEST_F(InfluxServerTest, LongLogReadsBackAtFullPrecision) {
  const fs::path log = dir_ / "long.kss";
  const fs::path jsonl = dir_ / "long.jsonl";
  ASSERT_EQ(logsynth::WriteLogFile({20000, 0, 7}, log.string()).records, 20000u);
  ASSERT_EQ(Cli({"--influx", Url(), "--jsonl", jsonl.string(), log.string()}), 0) << err_.str();
  EXPECT_EQ(server_->Count("tlm", "batt0_volt"), 20000);

  std::vector<json> lines;
  std::ifstream in(jsonl);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 20000u);
  // The first two records, one in the middle and the last.
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{12345}, std::size_t{20000}}) {
    const json& record = lines[n - 1];
    // Records of one time stamp lie 1 ns apart, in their order.
    std::int64_t position = 0;
    // Counts earlier records with the same utc text: if records 12343 to 12345 share it, record
    // 12345 is at 2 ns.
    for (std::size_t k = n - 1; k > 0 && lines[k - 1]["utc"] == record["utc"]; --k) ++position;
    // Milliseconds times 1 000 000, plus the position, give the point's nanosecond stamp.
    const std::int64_t ns = *ParseUtcMilliseconds(record["utc"].get<std::string>()) * 1000000 + position;
    const json point = server_->Query("SELECT * FROM qt7orb1 WHERE time = " + std::to_string(ns), "tlm");
    ASSERT_TRUE(point.contains("series")) << "record " << n << ": " << point.dump();
    const json& columns = point["series"][0]["columns"];
    const json& values = point["series"][0]["values"][0];
    int compared = 0;
    for (const Channel& channel : ChannelTable) {
      // Only channels that hold a field and have a name have a column.
      if (!channel.HoldsField() || channel.name.empty()) continue;
      const auto column = std::find(columns.begin(), columns.end(), InfluxFieldKey(channel.name));
      ASSERT_NE(column, columns.end()) << channel.name;
      // JSON-lines values are indexed by channel slot, not by column.
      const json& expected = record["values"][static_cast<std::size_t>(channel.index)];
      // Doubles must match exactly, not within a tolerance.
      EXPECT_EQ(values[static_cast<std::size_t>(column - columns.begin())].get<double>(), expected.get<double>())
          << "record " << n << ' ' << channel.name;
      ++compared;
    }
    // Makes sure all 80 fields were compared, so a shrinking table or a skipped channel shows up.
    EXPECT_EQ(compared, 80);
  }
}

// conf.ini names the measurement.
TEST_F(InfluxServerTest, ConfIniNamesTheMeasurement) {
  fs::create_directories(dir_ / "config" / "corvane");
  // A CRLF line end and a measurement name with a space.
  std::ofstream(dir_ / "config" / "corvane" / "conf.ini") << "influx_measurement = ground pass\r\n";
  ASSERT_EQ(Cli({"--influx", Url(), kDemo}), 0) << err_.str();
  // A name with a space must be double-quoted in InfluxQL.
  const json count = server_->Query("SELECT COUNT(batt0_volt) FROM \"ground pass\"", "tlm");
  ASSERT_TRUE(count.contains("series")) << count.dump();
  EXPECT_EQ(count["series"][0]["values"][0][1], 300);
  // Count always queries qt7orb1, so 0 shows that nothing went there.
  EXPECT_EQ(server_->Count("tlm", "batt0_volt"), 0) << "nothing in qt7orb1";
}

// To a server elsewhere bodies go gzipped, and influxd unpacks them.
TEST_F(InfluxServerTest, InfluxdTakesGzippedBodies) {
  std::string error;
  std::optional<InfluxTarget> target = ResolveInfluxTarget(Url(), error);
  ASSERT_TRUE(target) << error;
  // A loopback target would send plain text, so gzip is forced to test the packed path.
  target->gzip = true;
  std::string points;
  for (int i = 0; i < 3000; ++i)
    points += "qt7orb1 batt0_volt=" + std::to_string(i) + ".25 " + std::to_string(1'700'000'000'000'000'000LL + i) + "\n";
  // The sender stops early only once this flag is set; here it never is.
  const std::atomic<bool> stop{false};
  const DeliveryAnswer answer = InfluxSender(*target)(points, stop);
  EXPECT_EQ(answer.verdict, Delivery::Accepted) << answer.answer;
  EXPECT_EQ(server_->Count("tlm", "batt0_volt"), 3000);
}

// The server goes down while points wait: a run that gives up leaves them in
// the outbox, and the next run sends them once the server is back.
TEST_F(InfluxServerTest, ServerDownAndBackLosesNoPoint) {
  // The server is down before the run starts.
  server_->Stop();
  // With a 1 s timeout the run gives up and exits with 1.
  EXPECT_EQ(Cli({"--influx", Url(), "--influx-timeout", "1", kDemo}), 1);
  EXPECT_NE(err_.str().find("the server took nothing for 1 s"), std::string::npos) << err_.str();
  // The unsent request stays in the outbox under XDG_STATE_HOME.
  EXPECT_NE(err_.str().find("1 request left in " + (dir_ / "state").string() + "/corvane/outbox/"),
            std::string::npos)
      << err_.str();

  // The same log again: its points overwrite those the outbox kept.
  std::ostringstream out, err;
  // -1 shows that the run never finished.
  int exitCode = -1;
  // The run goes on its own thread so the server can be started while it keeps retrying.
  std::thread run([&] {
    const std::vector<std::string> args{"--influx", Url(), "--influx-timeout", "60", kDemo};
    exitCode = RunCli(args, {out, err}, '.');
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string problem = server_->Start();
  // Joining before any ASSERT matters: an early return would destroy a joinable thread, which
  // calls std::terminate.
  run.join();
  ASSERT_EQ(problem, "");
  EXPECT_EQ(exitCode, 0) << err.str();
  // The points from the outbox and from this run have the same stamps and tags, so the count stays
  // 300.
  EXPECT_EQ(server_->Count("tlm", "batt0_volt"), 300);
}

TEST_F(InfluxServerTest, ExportPointsCarryTheirStationsAndSource) {
  const std::string satnogs = std::string(CORVANE_SAMPLES_DIR) + "/demo-satnogs.txt";
  const fs::path csv = dir_ / "satnogs.csv";
  ASSERT_EQ(Cli({"--influx", Url(), "--csv", csv.string(), satnogs}), 0) << err_.str();
  // One CSV row per record gives the expected count.
  const long long records = static_cast<long long>(CsvRows(csv).size());
  EXPECT_EQ(server_->Count("tlm", "batt0_volt", "source='satnogs'"), records);
  const json stations = server_->Query("SHOW TAG VALUES FROM qt7orb1 WITH KEY = station", "tlm");
  ASSERT_TRUE(stations.contains("series")) << stations.dump();
  // The sample holds frames from two stations.
  EXPECT_EQ(stations["series"][0]["values"].size(), 2u) << stations.dump();
}

// A stand-in for InfluxDB that takes a request for each of `statuses`, one
// connection each, and answers them in turn.
class StandInServer {
 public:
  // Listens on a kernel-chosen loopback port; the thread answers one connection per status, in
  // order, and stops when accept fails.
  explicit StandInServer(std::vector<int> statuses) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, statuses] {
      for (const int status : statuses)
        if (!Serve(status)) break;
    });
  }
  // shutdown makes a blocked accept fail, so the thread can end and be joined before the socket is
  // closed.
  ~StandInServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int Port() const { return port_; }
  // Headers and body of each request, once all were answered.
  std::vector<std::string> Requests() {
    thread_.join();
    thread_ = std::thread([] {});
    return requests_;
  }

 private:
  // Reads until the headers and Content-Length bytes of body have arrived, or the peer closes.
  // Answers with Connection: close, so each request needs its own connection.
  bool Serve(int status) {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return false;
    std::string request;
    char buffer[65536];
    std::size_t bodyStart = std::string::npos, length = 0;
    while (bodyStart == std::string::npos || request.size() < bodyStart + length) {
      const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
      // This is checked only until the blank line ending the headers is first found.
      if (bodyStart == std::string::npos && (bodyStart = request.find("\r\n\r\n")) != std::string::npos) {
        bodyStart += 4;
        const std::size_t field = request.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; stoul stops at the "\r". Without that header
        // (find gives npos, which is not below bodyStart), the body length is 0.
        length = field < bodyStart ? std::stoul(request.substr(field + 16)) : 0;
      }
    }
    requests_.push_back(request);
    // 204 and 415 get empty answers; any other status gets a 400 with a 32-byte JSON body, the
    // newline included.
    const std::string answer = status == 204   ? "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"
                               : status == 415 ? "HTTP/1.1 415 Unsupported Media Type\r\nContent-Length: 0\r\n"
                                                 "Connection: close\r\n\r\n"
                                               : "HTTP/1.1 400 Bad Request\r\nContent-Length: 32\r\nConnection: "
                                                 "close\r\n\r\n{\"error\":\"field type conflict\"}\n";
    ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(peer);
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::vector<std::string> requests_;
};

// Looks only at the headers, up to the CRLF that ends the last one. Wrapping the header in CRLFs
// matches a whole header line and never the request line.
bool HasHeader(const std::string& request, const std::string& header) {
  return request.substr(0, request.find("\r\n\r\n") + 2).find("\r\n" + header + "\r\n") != std::string::npos;
}

// The request's body, unpacked when it came gzipped; "(not gzip)" when it
// claims to be and is not.
std::string Body(const std::string& request) {
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  if (!HasHeader(request, "Content-Encoding: gzip")) return body;
  z_stream stream{};
  // 15 + 16 tells zlib to expect a gzip wrapper around a 32 KiB window.
  inflateInit2(&stream, 15 + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  std::string text;
  char buffer[65536];
  int result = Z_OK;
  // Z_OK means more may come. Z_STREAM_END ends a whole stream, and any error stops the loop too.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? text : "(not gzip)";
}

// The token comes from INFLUX_TOKEN.
TEST_F(CliRun, Influx2GetsPathTokenAndPointsAndARefusalIsSetAside) {
  const test::ScopedEnv token("INFLUX_TOKEN", "s3cret");
  {
    // The inner scope ends this server before the second one is made.
    StandInServer server({204});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/org/ground station/bucket/tlm";
    ASSERT_EQ(Cli({"--influx", url, kDemo}), 0) << err_.str();
    const std::string request = server.Requests().at(0);
    // The space in the org name is sent as %20.
    EXPECT_TRUE(request.starts_with("POST /api/v2/write?org=ground%20station&bucket=tlm&precision=ns HTTP/1.1\r\n"))
        << request.substr(0, 200);
    EXPECT_TRUE(HasHeader(request, "Authorization: Token s3cret"));
    const std::string body = Body(request);
    // 300 records of the demo log give 300 lines.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 300);
    EXPECT_TRUE(body.starts_with("qt7orb1,source=log user_time=")) << body.substr(0, 100);
    // Nothing is printed on success, so the token cannot appear.
    EXPECT_EQ(out_.str() + err_.str(), "") << "the token is never shown";
  }
  // Any status other than 204 or 415 gets the 400 refusal.
  StandInServer server({400});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/org/o/bucket/b";
  EXPECT_EQ(Cli({"--influx", url, kDemo}), 1);
  server.Requests();
  // The refusal message carries the HTTP status and body, and names the state folder where the
  // request was set aside.
  EXPECT_NE(err_.str().find("1 request refused (HTTP 400: {\"error\":\"field type conflict\"}), set aside in " +
                            (dir_ / "state").string()),
            std::string::npos)
      << err_.str();
}

// A server on this machine gets plain text: there is no link to spare.
TEST_F(CliRun, ServerOnThisMachineGetsPlainText) {
  fs::create_directories(dir_ / "config" / "corvane");
  // Upper-case key and no spaces around '=', unlike the other conf.ini test. The comma and space
  // in the name must be escaped in the measurement.
  std::ofstream(dir_ / "config" / "corvane" / "conf.ini") << "INFLUX_MEASUREMENT=a,b c\n";
  StandInServer server({204});
  ASSERT_EQ(Cli({"--influx", "http://127.0.0.1:" + std::to_string(server.Port()) + "/db/tlm", kDemo}), 0)
      << err_.str();
  const std::string request = server.Requests().at(0);
  EXPECT_FALSE(HasHeader(request, "Content-Encoding: gzip"));
  EXPECT_TRUE(Body(request).starts_with("a\\,b\\ c,source=log user_time=")) << Body(request).substr(0, 80);
}

// A server elsewhere gets gzip; one that answers 415 gets the same points
// again as plain text, and so does every later request of the run.
TEST_F(CliRun, ServerWithoutGzipGetsPlainText) {
  // The first request is refused as gzip; three more are taken.
  StandInServer server({415, 204, 204, 204});
  std::string error;
  std::optional<InfluxTarget> target =
      ResolveInfluxTarget("http://127.0.0.1:" + std::to_string(server.Port()) + "/db/tlm", error);
  ASSERT_TRUE(target) << error;
  target->gzip = true;  // as for a server elsewhere
  const std::atomic<bool> stop{false};
  // One sender: after the 415 it resends the same points plain and keeps sending plain.
  const InfluxSender sender(*target);
  EXPECT_EQ(sender("m v=1 1\n", stop).verdict, Delivery::Accepted);
  EXPECT_EQ(sender("m v=2 2\n", stop).verdict, Delivery::Accepted);
  // A new run asks again: the next server may take gzip.
  EXPECT_EQ(InfluxSender(*target)("m v=3 3\n", stop).verdict, Delivery::Accepted);
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // Request 0 is refused gzip, 1 is its plain resend, 2 is the same sender's next request, and 3
  // comes from the new sender.
  const bool gzipped[] = {true, false, false, true};
  const std::string bodies[] = {"m v=1 1\n", "m v=1 1\n", "m v=2 2\n", "m v=3 3\n"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(HasHeader(requests[i], "Content-Encoding: gzip"), gzipped[i]) << "request " << i;
    EXPECT_EQ(Body(requests[i]), bodies[i]) << "request " << i;
  }
}

}  // namespace
}  // namespace corvane
