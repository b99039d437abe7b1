/*
 * Tests the telemetry fetch from a SatNOGS-style database, both through the CLI and through
 * FetchTelemetry directly, against a local StandInServer. FetchCliTest serves paged TelemetryApi
 * answers and writes the config that points the CLI at them. ScriptedApi replays fixed answers so
 * that retries, waits and error messages can be checked. Further tests cover TLS trust through a
 * CA file, where the token comes from, and the Link and ISO time helpers.
 */
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <set>

#include "cli.h"
#include "csv_export.h"
#include "input_feed.h"
#include "log_decoder.h"
#include "satnogs/held_frames.h"
#include "satnogs/iso_utc.h"
#include "satnogs/satnogs_token.h"
#include "satnogs/telemetry_fetch.h"
#include "satnogs_fixture.h"

namespace corvane::test {
namespace {

// Exit code and captured stdout and stderr of one in-process CLI run, so tests can search the
// messages.
struct CliRun {
  int code;
  std::string out, err;
};

CliRun RunCorvaneCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunCli(args, {out, err, false, nullptr}, '.');
  return {code, out.str(), err.str()};
}

// Decodes both files and compares them record by record from index 1, on the CSV line and the
// station. Requiring b to be non-empty keeps two empty decodes from passing.
void ExpectSameRecords(const fs::path& fetched, const fs::path& oneExport) {
  Records a, b;
  DecodeFile(LogDecoder(a), fetched.string());
  DecodeFile(LogDecoder(b), oneExport.string());
  ASSERT_GT(b.RecordCount(), 0);
  ASSERT_EQ(a.RecordCount(), b.RecordCount());
  for (std::int64_t n = 1; n <= a.RecordCount(); ++n) {
    ASSERT_EQ(CsvDataLine(a.At(n), '.'), CsvDataLine(b.At(n), '.')) << "record " << n;
    ASSERT_EQ(a.At(n).Station(), b.At(n).Station()) << "record " << n;
  }
}

class FetchCliTest : public SatnogsTest {
 protected:
  // The API is built before the server because the handler dereferences api_. Passing
  // server_->Base() makes the Link URLs point back at this server. The config supplies NORAD ID
  // 99999, so a CLI run without an ID still has one.
  void Serve(nlohmann::json entries) {
    api_ = std::make_unique<TelemetryApi>(std::move(entries));
    server_ = std::make_unique<StandInServer>([this](const StandInRequest& r) { return (*api_)(r, server_->Base()); });
    WriteConf("SATNOGS_DB_URL = " + server_->Base() + "\nSATNOGS_NORAD_ID = 99999\n");
  }
  std::unique_ptr<TelemetryApi> api_;
  std::unique_ptr<StandInServer> server_;
};

// 10,000 frames in pages of 25: every Link is followed as given, the token
// goes with every request, and the file decodes to the records of the same
// frames given as one export.
TEST_F(FetchCliTest, PagesFollowTheLinksAndDecodeLikeOneExport) {
  // At least 10000 entries are asserted, then trimmed to exactly 10000, which gives 10000 / 25 =
  // 400 pages.
  nlohmann::json entries = ExportEntries(9000);
  ASSERT_GE(entries.size(), 10000u);
  entries.erase(entries.begin() + 10000, entries.end());
  std::ofstream(dir_ / "one.json") << entries.dump();
  Serve(entries);
  ::setenv("SATNOGS_TOKEN", "token-for-tests", 1);
  const fs::path out = dir_ / "fetched.json";

  const CliRun run = RunCorvaneCli({"--satnogs-fetch", "--out", out.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<StandInRequest> requests = server_->Requests();
  // A 401st request would mean a page was asked for twice or asked for past the last Link.
  ASSERT_EQ(requests.size(), 400u);
  EXPECT_EQ(requests[0].target, "/api/telemetry/?satellite=99999&format=json");
  for (std::size_t i = 0; i < requests.size(); ++i) {
    ASSERT_EQ(requests[i].headers.at("authorization"), "Token token-for-tests") << i;
    if (i > 0) {
      // Request i carries cursor 25*i; for example, i = 3 asks cursor=75. Satellite and format
      // stay in the query, showing that each Link is followed as given.
      ASSERT_EQ(requests[i].target, "/api/telemetry/?cursor=" + std::to_string(25 * i) + "&satellite=99999&format=json");
    }
  }
  EXPECT_EQ(EntriesOfFile(out).size(), 10000u);
  EXPECT_NE(run.out.find(out.string()), std::string::npos) << "the summary of the file:\n" << run.out;
  // The token must never be echoed in stderr.
  EXPECT_EQ(run.err.find("token-for-tests"), std::string::npos);
  ExpectSameRecords(out, dir_ / "one.json");
}

// A second fetch into the same file asks from its newest frame on; the
// frames of that time it holds come again and are not written twice, while
// a new frame of that same time is.
TEST_F(FetchCliTest, ALaterFetchContinuesFromTheNewestFrameHeld) {
  // older drops the first 30 entries. The second fetch is expected to start at older[0]'s
  // timestamp, so older[0] is the newest frame the file holds.
  const nlohmann::json all = ExportEntries(60);
  const nlohmann::json older(all.begin() + 30, all.end());
  Serve(older);
  const fs::path out = dir_ / "fetched.json";
  ASSERT_EQ(RunCorvaneCli({"--satnogs-fetch", "99999", "--since", "2000-01-01", "--out", out.string()}).code, 0);
  // A bare --since date becomes an ISO UTC start at midnight.
  EXPECT_EQ(server_->Requests()[0].Param("start"), "2000-01-01T00:00:00Z");

  nlohmann::json later = all;
  // Same timestamp but another observer, so its FrameKey differs and it must be written even
  // though frames of that time are already held.
  nlohmann::json sameTimeOtherStation = older[0];
  sameTimeOtherStation["observer"] = "QA9ZZ-KP03";
  later.push_back(sameTimeOtherStation);
  api_->SetEntries(later);
  const std::size_t before = server_->Requests().size();
  const CliRun again = RunCorvaneCli({"--satnogs-fetch", "99999", "--since", "2000-01-01", "--out", out.string()});
  ASSERT_EQ(again.code, 0) << again.err;
  const std::string start = server_->Requests()[before].Param("start");
  // Compared through ParseUtc so that only the instant matters, not how the start string is
  // spelled.
  EXPECT_EQ(ParseUtc(start), ParseUtc(older[0]["timestamp"].get<std::string>())) << start;

  const nlohmann::json held = EntriesOfFile(out);
  std::set<std::string> keys;
  for (const auto& entry : held) keys.insert(FrameKey(entry));
  // 60 entries plus the one new same-time frame. The frames refetched at the boundary time must
  // not add copies.
  EXPECT_EQ(held.size(), all.size() + 1);
  EXPECT_EQ(keys.size(), held.size()) << "no frame written twice";
  std::ofstream(dir_ / "one.json") << later.dump();
  ExpectSameRecords(out, dir_ / "one.json");
}

// The server's answers as the API documents them, one after another; after
// the script, a page of one frame.
class ScriptedApi {
 public:
  explicit ScriptedApi(std::deque<StandInAnswer> script) : script_(std::move(script)) {}
  // The lock lets concurrent server calls each take a different scripted answer. Once the script
  // is empty, a one-frame page with no Link header ends any fetch.
  StandInAnswer operator()(const StandInRequest&) {
    const std::lock_guard lock(mutex_);
    if (script_.empty()) return {200, {}, ExportEntries(1).dump(), false};
    StandInAnswer next = script_.front();
    script_.pop_front();
    return next;
  }

 private:
  std::mutex mutex_;
  std::deque<StandInAnswer> script_;
};

FetchRequest RequestTo(const std::string& base, const fs::path& out, std::string token = {}) {
  FetchRequest request;
  request.baseUrl = base;
  request.noradId = "99999";
  request.outPath = out.string();
  request.token = std::move(token);
  // A 20 ms first retry wait keeps the 500 cases fast; the 429 case still waits for its
  // Retry-After.
  request.firstRetryWait = std::chrono::milliseconds(20);
  return request;
}

TEST_F(SatnogsTest, FetchWaitsRetriesOrStopsAsTheServerAnswers) {
  // "<html><body>" is 12 characters, plus 190 gives 202, so BEYOND200 starts past the first 200
  // characters. The error may quote only those 200 characters.
  const std::string notJson = "<html><body>" + std::string(190, 'x') + "BEYOND200</body></html>";
  const StandInAnswer ok{200, {}, ExportEntries(1).dump(), false};
  struct Case {
    const char* name;
    std::deque<StandInAnswer> script;
    std::string token;
    std::vector<std::string> errorHas;  // empty: success
    // Requests the server should see: one per retry, and 1 where the answer stops the fetch at
    // once.
    std::size_t requests;
  } cases[] = {
      {"429 waits Retry-After", {{429, {"Retry-After: 1"}, "{\"detail\":\"throttled\"}", false}}, "", {}, 2},
      {"500 then success", {{500, {}, "oops", false}}, "", {}, 2},
      {"cut mid-body then success", {{200, {}, ok.body, true}}, "", {}, 2},
      {"500 five times", std::deque<StandInAnswer>(5, {500, {}, "down", false}), "",
       {"page 1 (", "/api/telemetry/?satellite=99999&format=json", "HTTP 500", "5 tries"}, 5},
      {"401 without a token", {{401, {}, "{\"detail\":\"Authentication credentials were not provided.\"}", false}},
       "", {"HTTP 401", "no API token", "SATNOGS_TOKEN", "satnogs-token"}, 1},
      {"403 of a token", {{403, {}, "{\"detail\":\"Invalid token.\"}", false}}, "secret-token",
       {"HTTP 403", "token was refused", "SATNOGS_TOKEN"}, 1},
      {"not a JSON array", {{200, {}, notJson, false}}, "", {"not a JSON array", notJson.substr(0, 200)}, 1},
      {"next page on another server", {{200, {"Link: <https://elsewhere.example/api/telemetry/?cursor=2>; rel=\"next\""}, ok.body, false}},
       "secret-token", {"another server", "https://elsewhere.example/"}, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedApi api(c.script);
    StandInServer server([&api](const StandInRequest& r) { return api(r); });
    const fs::path out = dir_ / (std::string(c.name) + ".json");
    const auto started = std::chrono::steady_clock::now();
    const FetchResult result = FetchTelemetry(RequestTo(server.Base(), out, c.token), {});
    EXPECT_EQ(server.Requests().size(), c.requests);
    if (c.errorHas.empty()) {
      EXPECT_EQ(result.error, "");
      // Each success ends on the one-frame page. For the cut body, this shows the partial first
      // answer was not kept.
      EXPECT_EQ(EntriesOfFile(out).size(), 1u);
    }
    for (const std::string& part : c.errorHas) EXPECT_NE(result.error.find(part), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("BEYOND200"), std::string::npos);
    if (!c.token.empty()) {
      EXPECT_EQ(result.error.find(c.token), std::string::npos) << "the token is never told";
    }
    if (std::string(c.name).starts_with("429")) {
      // 950 ms rather than 1000 leaves a little margin for clock rounding on the 1-second
      // Retry-After.
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(950));
    }
  }
}

// An HTTPS server with a self-signed certificate is refused at once (no
// retries) until --ca-file names its certificate.
TEST_F(SatnogsTest, SelfSignedServerIsTrustedOnlyThroughItsCaFile) {
  const fs::path cert = dir_ / "cert.pem", key = dir_ / "key.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " + key.string() + " -out " +
                           cert.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl is needed to make the test certificate: " << make;
  ScriptedApi api({});
  StandInServer server([&api](const StandInRequest& r) { return api(r); }, cert.string(), key.string());
  ASSERT_TRUE(server.Base().starts_with("https://"));

  const FetchResult refused = FetchTelemetry(RequestTo(server.Base(), dir_ / "a.json"), {});
  EXPECT_NE(refused.error.find("--ca-file"), std::string::npos) << refused.error;
  // The TLS handshake fails before any request reaches the handler, and it is not retried.
  EXPECT_EQ(server.Requests().size(), 0u);

  FetchRequest trusted = RequestTo(server.Base(), dir_ / "b.json");
  trusted.caFile = cert.string();
  EXPECT_EQ(FetchTelemetry(trusted, {}).error, "");
  EXPECT_EQ(EntriesOfFile(dir_ / "b.json").size(), 1u);
}

// The token comes from SATNOGS_TOKEN, else from the private token file; a
// token file others can read is refused, and the message holds no token.
TEST_F(SatnogsTest, TokenComesFromTheEnvironmentOrAPrivateFile) {
  // With neither the environment variable nor the file present, the token is empty.
  EXPECT_EQ(ReadSatnogsToken().token, "");
  const fs::path file = dir_ / "config" / "corvane" / "satnogs-token";
  std::ofstream(file) << "file-token-123\n";
  ::chmod(file.c_str(), 0644);
  // Mode 0644 lets others read the file, so it is refused with a chmod hint that does not quote
  // the token.
  const SatnogsToken open = ReadSatnogsToken();
  EXPECT_EQ(open.token, "");
  EXPECT_NE(open.error.find("chmod 600"), std::string::npos) << open.error;
  EXPECT_EQ(open.error.find("file-token-123"), std::string::npos);
  const CliRun run = RunCorvaneCli({"--satnogs-fetch", "1", "--out", (dir_ / "x.json").string()});
  // The CLI exits with 1 and names the file's mode.
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("mode 0644"), std::string::npos) << run.err;

  ::chmod(file.c_str(), 0600);
  // With mode 0600 the file's token is read, without its trailing newline.
  EXPECT_EQ(ReadSatnogsToken().token, "file-token-123");
  ::setenv("SATNOGS_TOKEN", "env-token", 1);
  // SATNOGS_TOKEN takes precedence over the file.
  EXPECT_EQ(ReadSatnogsToken().token, "env-token");
}

TEST(FetchUrls, NextPageIsTheLinkMarkedNext) {
  // Only the link marked rel="next" is taken, in any position in the header. With no next link the
  // result is empty, which ends paging.
  EXPECT_EQ(NextPageUrl("<https://db.example/api/telemetry/?cursor=cD0y&satellite=1>; rel=\"next\""),
            "https://db.example/api/telemetry/?cursor=cD0y&satellite=1");
  EXPECT_EQ(NextPageUrl("<https://a/?cursor=1>; rel=\"prev\", <https://a/?cursor=3>; rel=\"next\""), "https://a/?cursor=3");
  EXPECT_EQ(NextPageUrl("<https://a/?cursor=1>; rel=\"prev\""), "");
  // IsoUtc takes milliseconds since the epoch. Whole seconds print with no fraction, and 42 ms
  // prints as .042.
  EXPECT_EQ(IsoUtc(1700000000000), "2023-11-14T22:13:20Z");
  EXPECT_EQ(IsoUtc(1700000000042), "2023-11-14T22:13:20.042Z");
}

}  // namespace
}  // namespace corvane::test
