// The window's network items end to end, offscreen: the fetch dialog and its
// progress against the telemetry API's stand-in, the forwarding toggle and a
// TNC session's frames reaching the SiDS stand-in, and an Open's records
// reaching a real influxd.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fake_tnc.h"
#include "input_feed.h"
#include "influx_server.h"
#include "live/live_dialogs.h"
#include "live_fixture.h"
#include "messages/message_log.h"
#include "network/fetch_dialog.h"
#include "network/network_feature.h"
#include "satnogs_fixture.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

namespace fs = std::filesystem;
using corvane::test::EntriesOfFile;
using corvane::test::ExportEntries;
using corvane::test::StandInAnswer;
using corvane::test::StandInRequest;
using corvane::test::StandInServer;
using corvane::test::TelemetryApi;

constexpr const char* kToken = "tok-5f1e0c9a-never-shown";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  for (int waited = 0; !done(); waited += 10) {
    if (waited > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

QString AllMessages(const MainWindow& window) {
  QString text;
  for (const MessageLog::Entry& entry : window.Messages().Entries()) text += KindName(entry.kind) + ": " + entry.text + "\n";
  return text;
}

class NoLiveDialogs : public LiveDialogs {
 public:
  std::optional<TncChoice> tnc;
  QString log;
  std::optional<TncChoice> AskTnc(QWidget* /*parent*/, const TncChoice& /*last*/) override { return tnc; }
  QString ChooseFollowedLog(QWidget* /*parent*/) override { return log; }
  SessionStart AskContinue(QWidget* /*parent*/, std::int64_t /*records*/) override { return SessionStart::New; }
};

struct NetworkWindow {
  FakeMessages* messages;
  NoLiveDialogs* live;
  std::unique_ptr<MainWindow> window;
  MainWindow* operator->() const { return window.get(); }
  MainWindow& operator*() const { return *window; }
};

// The user's folders (conf.ini, the window's choices, the token, the
// outboxes) are the test's own; conf.ini lies in the user's folder.
class NetworkWindowTest : public corvane::test::SatnogsTest {
 protected:
  void SetUp() override {
    SatnogsTest::SetUp();
    ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    ::setenv("SATNOGS_TOKEN", kToken, 1);
    fs::create_directories(dir_ / "program");
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    SatnogsTest::TearDown();
    // The other window tests read an empty configuration folder.
    ::setenv("XDG_CONFIG_HOME", (fs::temp_directory_path() / "corvane_network_no_config").c_str(), 1);
  }
  NetworkWindow MakeNetworkWindow() const {
    auto messages = std::make_unique<FakeMessages>();
    auto live = std::make_unique<NoLiveDialogs>();
    NetworkWindow test{messages.get(), live.get(), nullptr};
    test.window = std::make_unique<MainWindow>(MainWindow::Seams{std::make_unique<FakeDialog>(), std::move(messages),
                                                                 QString::fromStdString((dir_ / "program").string()),
                                                                 {}, std::move(live), {}});
    return test;
  }
  static QAction* Item(const NetworkWindow& test, const char* name) { return test->findChild<QAction*>(name); }
};

// --- Fetch from SatNOGS DB… ---

class FetchWindowTest : public NetworkWindowTest {
 protected:
  // The telemetry API with `entries` in pages of 25; `hold` answers instead
  // when it gives an answer.
  void Serve(nlohmann::json entries, std::function<std::optional<StandInAnswer>(const StandInRequest&)> hold = {}) {
    api_ = std::make_unique<TelemetryApi>(std::move(entries));
    server_ = std::make_unique<StandInServer>([this, hold](const StandInRequest& request) {
      if (hold)
        if (std::optional<StandInAnswer> answer = hold(request)) return *answer;
      return (*api_)(request, server_->Base());
    });
    WriteConf("SATNOGS_DB_URL = " + server_->Base() + "\nSATNOGS_NORAD_ID = 99999\n");
  }
  // Runs "Fetch from SatNOGS DB…", fills the dialog once it shows (the NORAD
  // ID it offered goes to `offered`) and presses Fetch.
  static void Fetch(NetworkWindow& test, const QString& file, QString* offered = nullptr) {
    auto* timer = new QTimer(test.window.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&test, timer, file, offered] {
      auto* dialog = test->findChild<FetchDialog*>("FetchDialog");
      if (dialog == nullptr || !dialog->isVisible()) return;
      timer->stop();
      if (offered) *offered = dialog->findChild<QLineEdit*>("FetchNoradId")->text();
      dialog->findChild<QLineEdit*>("FetchFile")->setText(file);
      dialog->accept();
      timer->deleteLater();
    });
    timer->start(10);
    Item(test, "MenuFileFetchSatnogs")->trigger();
  }
  static std::int64_t RecordsOfFile(const fs::path& path) {
    Records records;
    DecodeFile(LogDecoder(records), path.string());
    return records.RecordCount();
  }

  std::unique_ptr<TelemetryApi> api_;
  std::unique_ptr<StandInServer> server_;
};

// Every page is appended, the file is opened like any log, the messages say
// what was fetched, and the token goes with every request but into no message.
TEST_F(FetchWindowTest, PagesAreAppendedAndTheFileIsOpened) {
  nlohmann::json entries = ExportEntries(120);
  Serve(entries);
  NetworkWindow test = MakeNetworkWindow();
  QSignalSpy opened(test.window.get(), &MainWindow::DecodeFinished);
  const fs::path file = dir_ / "fetched.json";
  QString offered;
  Fetch(test, QString::fromStdString(file.string()), &offered);
  ASSERT_TRUE(opened.wait(30000)) << AllMessages(*test).toStdString();

  EXPECT_EQ(offered, "99999");  // SATNOGS_NORAD_ID
  EXPECT_EQ(EntriesOfFile(file).size(), entries.size());
  const std::vector<StandInRequest> requests = server_->Requests();
  ASSERT_EQ(requests.size(), (entries.size() + 24) / 25);
  for (const StandInRequest& request : requests) EXPECT_EQ(request.headers.at("authorization"), std::string("Token ") + kToken);
  EXPECT_EQ(test->CurrentFile().toStdString(), file.string());
  EXPECT_EQ(test->RecordCount(), RecordsOfFile(file));
  EXPECT_GT(test->RecordCount(), 0);
  const QString messages = AllMessages(*test);
  EXPECT_TRUE(messages.contains(QStringLiteral("fetched %1 frames in %2 pages").arg(entries.size()).arg(requests.size())))
      << messages.toStdString();
  EXPECT_FALSE(messages.contains(QLatin1String(kToken)));
  EXPECT_EQ(test->findChild<QProgressDialog*>("FetchProgress"), nullptr);
}

// Cancel while the second page is on its way: the first page stays in the
// file, and the file is opened with its records.
TEST_F(FetchWindowTest, CancelKeepsWhatWasFetched) {
  std::atomic<bool> release{false};
  Serve(ExportEntries(120), [&release](const StandInRequest& request) -> std::optional<StandInAnswer> {
    if (request.Param("cursor").empty()) return std::nullopt;
    for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return StandInAnswer{503, {}, "held", false};
  });
  NetworkWindow test = MakeNetworkWindow();
  QSignalSpy opened(test.window.get(), &MainWindow::DecodeFinished);
  const fs::path file = dir_ / "fetched.json";
  Fetch(test, QString::fromStdString(file.string()));
  QProgressDialog* progress = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    progress = test->findChild<QProgressDialog*>("FetchProgress");
    return progress != nullptr && progress->labelText().contains("1 page, 25 frames so far");
  })) << (progress ? progress->labelText().toStdString() : "no progress dialog");
  progress->findChild<QPushButton*>()->click();
  const bool ended = opened.wait(30000);
  release = true;
  ASSERT_TRUE(ended) << AllMessages(*test).toStdString();

  EXPECT_EQ(EntriesOfFile(file).size(), 25u);
  EXPECT_EQ(test->RecordCount(), RecordsOfFile(file));
  EXPECT_TRUE(AllMessages(*test).contains("fetch stopped; kept 25 frames in 1 page")) << AllMessages(*test).toStdString();
}

// A refused token and an answer that is not JSON end the fetch with the
// server's words in the messages; nothing is opened.
TEST_F(FetchWindowTest, ServerErrorsGoToTheMessagesWithTheServersWords) {
  struct Case {
    StandInAnswer answer;
    const char* told;
  };
  const Case cases[] = {
      {{401, {}, "{\"detail\":\"Invalid token.\"}", false}, "the API token was refused"},
      {{403, {}, "{\"detail\":\"Forbidden here.\"}", false}, "Forbidden here."},
      {{200, {}, "<html>Maintenance until noon</html>", false}, "not a JSON array of frames: \"<html>Maintenance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    Serve(nlohmann::json::array(), [&c](const StandInRequest&) { return std::optional<StandInAnswer>(c.answer); });
    NetworkWindow test = MakeNetworkWindow();
    QSignalSpy ended(&test->Network(), &NetworkFeature::FetchEnded);
    const fs::path file = dir_ / "fetched.json";
    Fetch(test, QString::fromStdString(file.string()));
    ASSERT_TRUE(ended.wait(20000));
    const QString messages = AllMessages(*test);
    EXPECT_TRUE(messages.contains(QLatin1String("error: SatNOGS DB 99999 from ")) && messages.contains(c.told))
        << messages.toStdString();
    EXPECT_FALSE(messages.contains(QLatin1String(kToken)));
    EXPECT_FALSE(test->Decoding());
    EXPECT_EQ(test->RecordCount(), 0);
  }
}

// A fetch that ends during a live session leaves the session on: an Open
// would end it. The status line says the file waits to be opened.
TEST_F(FetchWindowTest, FetchDuringALiveSessionOpensNothing) {
  Serve(ExportEntries(30));
  corvane::test::FakeTnc tnc;
  tnc.Serve({corvane::test::LogFrames(5, false), false, std::chrono::microseconds(500)});
  NetworkWindow test = MakeNetworkWindow();
  test.live->tnc = TncChoice{QStringLiteral("127.0.0.1"), tnc.Port()};
  test->ConnectToTnc();
  ASSERT_TRUE(WaitUntil([&] { return test->RecordCount() == 5; }));
  QSignalSpy ended(&test->Network(), &NetworkFeature::FetchEnded);
  const fs::path file = dir_ / "fetched.json";
  Fetch(test, QString::fromStdString(file.string()));
  ASSERT_TRUE(ended.wait(20000));
  EXPECT_TRUE(test->Live());
  EXPECT_EQ(test->RecordCount(), 5);
  EXPECT_FALSE(EntriesOfFile(file).empty());
  EXPECT_TRUE(AllMessages(*test).contains(QString::fromStdString(file.string()) + " is not opened during a decode, an "
                                                                                  "export or a live session"))
      << AllMessages(*test).toStdString();
  test->Disconnect();
}

// OK is taken only with every field in its form; the first wrong one is named.
TEST(FetchDialog, TakesOnlyFieldsInTheirForm) {
  struct Case {
    const char *norad, *since, *until, *file, *problem;
  };
  const Case cases[] = {
      {"99999", "", "", "/tmp/x.json", ""},
      {"99999", "2026-12-01", "2026-12-02T06:30:00", "/tmp/x.json", ""},
      {"", "", "", "/tmp/x.json", "NORAD ID"},
      {"ISS", "", "", "/tmp/x.json", "NORAD ID"},
      {"99999", "yesterday", "", "/tmp/x.json", "Since needs a UTC time"},
      {"99999", "", "2026-13-01", "/tmp/x.json", "Until needs a UTC time"},
      {"99999", "2026-12-02", "2026-12-01", "/tmp/x.json", "Until lies before Since"},
      {"99999", "", "", "  ", "Name the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.norad) + "|" + c.since + "|" + c.until + "|" + c.file);
    FetchDialog dialog(c.norad, c.file);
    dialog.findChild<QLineEdit*>("FetchSince")->setText(c.since);
    dialog.findChild<QLineEdit*>("FetchUntil")->setText(c.until);
    dialog.accept();
    const QString problem = dialog.findChild<QLabel*>("FetchProblem")->text();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, std::string(c.problem).empty()) << problem.toStdString();
    EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
  }
  FetchDialog dialog("99999", "/tmp/x.json");
  dialog.findChild<QLineEdit*>("FetchSince")->setText("2026-12-01");
  dialog.accept();
  ASSERT_TRUE(dialog.Choice().sinceMs.has_value());
  EXPECT_EQ(*dialog.Choice().sinceMs, *ParseFetchTime("2026-12-01T00:00:00"));
  EXPECT_FALSE(dialog.Choice().untilMs.has_value());
}

// --- Forward to SatNOGS DB ---

constexpr const char* kStation = "STATION_CALLSIGN = QA1XYZ\nSTATION_LATITUDE = 45.678\nSTATION_LONGITUDE = -12.345\n";

// Without a call sign or a position the item stays off and says which key
// is missing; once conf.ini has them it turns on, and the next window
// starts with it on.
TEST_F(NetworkWindowTest, ForwardRefusesWithoutStationKeysAndIsRemembered) {
  struct Case {
    std::string conf;
    const char* missing;
  };
  const Case cases[] = {
      {"SATNOGS_NORAD_ID = 99999\nSTATION_LATITUDE = 45.678\nSTATION_LONGITUDE = -12.345\n", "STATION_CALLSIGN"},
      {"SATNOGS_NORAD_ID = 99999\nSTATION_CALLSIGN = QA1XYZ\nSTATION_LONGITUDE = -12.345\n", "STATION_LATITUDE"},
      {"SATNOGS_NORAD_ID = 99999\nSTATION_CALLSIGN = QA1XYZ\nSTATION_LATITUDE = 45.678\n", "STATION_LONGITUDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    WriteConf(c.conf);
    NetworkWindow test = MakeNetworkWindow();
    QAction* forward = Item(test, "MenuFileForwardSatnogs");
    forward->trigger();
    EXPECT_FALSE(forward->isChecked());
    ASSERT_EQ(test.messages->shown.size(), 1u);
    EXPECT_TRUE(test.messages->shown[0].second.contains(c.missing)) << test.messages->shown[0].second.toStdString();
    EXPECT_FALSE(MakeNetworkWindow()->Network().Forwarding());
  }
  WriteConf(std::string("SATNOGS_NORAD_ID = 99999\n") + kStation);
  {
    NetworkWindow test = MakeNetworkWindow();
    Item(test, "MenuFileForwardSatnogs")->trigger();
    EXPECT_TRUE(Item(test, "MenuFileForwardSatnogs")->isChecked());
    EXPECT_TRUE(test.messages->shown.empty());
  }
  NetworkWindow again = MakeNetworkWindow();
  EXPECT_TRUE(Item(again, "MenuFileForwardSatnogs")->isChecked());
  Item(again, "MenuFileForwardSatnogs")->trigger();
  EXPECT_FALSE(MakeNetworkWindow()->Network().Forwarding());
}

// A TNC session in the window forwards every frame that became a record,
// in order, once; a followed log forwards none.
TEST_F(NetworkWindowTest, TncSessionForwardsItsFramesAndAFollowedLogNone) {
  constexpr std::size_t kFrames = 40;
  std::mutex mutex;
  std::vector<std::string> taken;
  StandInServer server([&](const StandInRequest& request) {
    const std::lock_guard lock(mutex);
    taken.push_back(request.body);
    return StandInAnswer{201, {}, "", false};
  });
  WriteConf("SIDS_URL = " + server.Base() + "/api/telemetry/\nSATNOGS_NORAD_ID = 99999\n" + kStation);
  const std::vector<corvane::test::Bytes> frames = corvane::test::LogFrames(kFrames, false, 7);
  corvane::test::FakeTnc tnc;
  tnc.Serve({frames, false, std::chrono::microseconds(500)});

  NetworkWindow test = MakeNetworkWindow();
  Item(test, "MenuFileForwardSatnogs")->trigger();
  ASSERT_TRUE(test->Network().Forwarding()) << AllMessages(*test).toStdString();
  test.live->tnc = TncChoice{QStringLiteral("127.0.0.1"), tnc.Port()};
  test->ConnectToTnc();
  const auto takenCount = [&] {
    const std::lock_guard lock(mutex);
    return taken.size();
  };
  ASSERT_TRUE(WaitUntil([&] { return takenCount() >= kFrames; })) << takenCount() << "\n" << AllMessages(*test).toStdString();
  test->Disconnect();
  ASSERT_EQ(test->RecordCount(), static_cast<std::int64_t>(kFrames));
  {
    const std::lock_guard lock(mutex);
    ASSERT_EQ(taken.size(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
      const TelemetryRecord record = test->Store().At(static_cast<std::int64_t>(i) + 1);
      const FrameBytes positions = record.Frame();
      const std::string hex =
          QByteArray(reinterpret_cast<const char*>(positions.data()) + 1, static_cast<qsizetype>(positions.size()) - 2)
              .toHex()
              .toUpper()
              .toStdString();
      ASSERT_NE(taken[i].find("&frame=" + hex + "&"), std::string::npos) << "frame " << i + 1 << ": " << taken[i];
      ASSERT_TRUE(taken[i].starts_with("noradID=99999&source=QA1XYZ&")) << taken[i];
    }
  }

  const fs::path log = dir_ / "followed.kss";
  const corvane::test::Bytes bytes = corvane::test::Joined(frames);
  std::ofstream(log, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  test.live->log = QString::fromStdString(log.string());
  test->FollowLog();
  ASSERT_TRUE(WaitUntil([&] { return test->RecordCount() == static_cast<std::int64_t>(kFrames); }));
  QTest::qWait(300);
  test->Disconnect();
  EXPECT_EQ(takenCount(), kFrames);
}

// --- Send to InfluxDB ---

// Without INFLUX_URL the item stays off and says so; with it, an Open's
// records reach a real influxd, one point per record with a time stamp,
// after the decode has ended (the window does not wait for the server).
TEST_F(NetworkWindowTest, OpenSendsItsRecordsToInfluxDb) {
  {
    NetworkWindow test = MakeNetworkWindow();
    Item(test, "MenuFileSendInflux")->trigger();
    EXPECT_FALSE(Item(test, "MenuFileSendInflux")->isChecked());
    ASSERT_EQ(test.messages->shown.size(), 1u);
    EXPECT_TRUE(test.messages->shown[0].second.contains("INFLUX_URL is not set")) << test.messages->shown[0].second.toStdString();
  }
  corvane::test::InfluxServer server(dir_ / "influxd");
  ASSERT_EQ(server.Start(), "");
  ASSERT_FALSE(server.Query("CREATE DATABASE tlm").contains("error"));
  WriteConf("INFLUX_URL = " + server.Base() + "/db/tlm\n");
  NetworkWindow test = MakeNetworkWindow();
  Item(test, "MenuFileSendInflux")->trigger();
  ASSERT_TRUE(Item(test, "MenuFileSendInflux")->isChecked()) << AllMessages(*test).toStdString();

  LogFolder logs;
  const QString path = logs.WriteLog("day1.kss", 300);
  ASSERT_TRUE(DecodeAndWait(*test, [&] { test->OpenFiles({path}); }));
  long long timed = 0;
  for (std::int64_t n = 1; n <= test->RecordCount(); ++n) timed += test->Store().At(n).Utc().empty() ? 0 : 1;
  ASSERT_GT(timed, 0);
  ASSERT_TRUE(WaitUntil([&] { return server.Count("tlm", "batt0_volt") >= timed; }, 30000))
      << server.Count("tlm", "batt0_volt") << " of " << timed << "\n" << AllMessages(*test).toStdString();
  EXPECT_EQ(server.Count("tlm", "batt0_volt", "source='log'"), timed);
  EXPECT_TRUE(MakeNetworkWindow()->Network().SendingToInflux());  // remembered
}

// A server that is down: the TNC session goes on receiving, the messages
// tell the failure with the requests waiting, and its end the requests left.
TEST_F(NetworkWindowTest, LiveSessionTellsAnInfluxDbThatIsDown) {
  corvane::test::FakeTnc closed(false);  // bound, never listening: connections are refused
  WriteConf("INFLUX_URL = http://127.0.0.1:" + std::to_string(closed.Port()) + "/db/tlm\n");
  const std::vector<corvane::test::Bytes> frames = corvane::test::LogFrames(20, false, 5);
  corvane::test::FakeTnc tnc;
  tnc.Serve({frames, false, std::chrono::microseconds(500)});
  NetworkWindow test = MakeNetworkWindow();
  Item(test, "MenuFileSendInflux")->trigger();
  ASSERT_TRUE(test->Network().SendingToInflux()) << AllMessages(*test).toStdString();
  test.live->tnc = TncChoice{QStringLiteral("127.0.0.1"), tnc.Port()};
  test->ConnectToTnc();
  ASSERT_TRUE(WaitUntil([&] { return AllMessages(*test).contains(" waits in "); })) << AllMessages(*test).toStdString();
  EXPECT_EQ(test->RecordCount(), static_cast<std::int64_t>(frames.size()));
  test->Disconnect();
  ASSERT_TRUE(WaitUntil([&] { return AllMessages(*test).contains("not sent yet, left in "); }))
      << AllMessages(*test).toStdString();
  const QString messages = AllMessages(*test);
  EXPECT_TRUE(messages.contains(QStringLiteral("warning: influx http://127.0.0.1:%1/db/tlm: ").arg(closed.Port())))
      << messages.toStdString();
  EXPECT_TRUE(messages.contains("1 request waits in ")) << messages.toStdString();
}

}  // namespace
}  // namespace corvane::ui::test
