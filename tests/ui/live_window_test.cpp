#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "input_feed.h"
#include "../live/live_fixture.h"
#include "chart/chart_panel.h"
#include "window/navigator.h"
#include "live/live_session.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

using corvane::test::Bytes;
using corvane::test::FakeTnc;
using corvane::test::Joined;
using corvane::test::LogFrames;
using std::chrono::seconds;

class FakeLiveDialogs : public LiveDialogs {
 public:
  std::optional<TncChoice> tnc;
  QString log;
  TncChoice offered;  // what the window offered last
  std::optional<TncChoice> AskTnc(QWidget* /*parent*/, const TncChoice& last) override {
    offered = last;
    return tnc;
  }
  QString ChooseFollowedLog(QWidget* /*parent*/) override { return log; }
};

struct LiveWindow {
  FakeLiveDialogs* dialogs;
  std::unique_ptr<MainWindow> window;
  MainWindow* operator->() const { return window.get(); }
};

LiveWindow MakeLiveWindow(const QString& programFolder) {
  auto dialogs = std::make_unique<FakeLiveDialogs>();
  LiveWindow live{dialogs.get(), nullptr};
  // The reconnect pauses take no time; the frames get this clock's times.
  auto clock = std::make_shared<corvane::test::FakeClock>(corvane::test::UtcTime(2026, 12, 13, 10, 0, 0, 0));
  live.window = std::make_unique<MainWindow>(MainWindow::Seams{std::make_unique<FakeDialog>(),
                                                               std::make_unique<FakeMessages>(), programFolder, {},
                                                               std::move(dialogs), std::move(clock)});
  return live;
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int waited = 0; !done(); waited += 10) {
    if (waited > 20000) return false;
    QTest::qWait(10);
  }
  return true;
}

std::int64_t RecordsIn(const Bytes& log) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("log.kss").toStdString();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
  Records records;
  DecodeFile(LogDecoder(records), path);
  return records.RecordCount();
}

QString Counter(std::int64_t position, std::int64_t total) { return QStringLiteral("#%1 / %2").arg(position).arg(total); }

// Records appear as the TNC sends them and the shown record follows the
// newest; once the user has moved back, it stays while the total grows.
// The TNC is kept in conf.ini, the stream is recorded beside the snapshots,
// and Disconnect ends the session with its count in the status line.
TEST(LiveWindow, TncRecordsAppearFollowingTheNewestUntilTheUserMovesBack) {
  QTemporaryDir program;
  const std::vector<Bytes> frames = LogFrames(40, false);
  const std::vector<Bytes> first(frames.begin(), frames.begin() + 20), second(frames.begin() + 20, frames.end());
  const std::int64_t firstRecords = RecordsIn(Joined(first)), allRecords = RecordsIn(Joined(frames));
  FakeTnc tnc;
  tnc.Serve({first, true, std::chrono::microseconds(300)});

  LiveWindow test = MakeLiveWindow(program.path());
  EXPECT_EQ(test.dialogs->offered.host, QString());  // not asked yet
  test.dialogs->tnc = TncChoice{"127.0.0.1", tnc.Port()};
  test->ConnectToTnc();
  EXPECT_EQ(test.dialogs->offered.host, "localhost");
  EXPECT_EQ(test.dialogs->offered.port, 8001);
  ASSERT_TRUE(test->Live());
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(firstRecords, firstRecords); }))
      << test->Nav().CounterText().toStdString() << " " << test->Nav().StatusText().toStdString();
  EXPECT_EQ(QString::fromStdString(test->Texts()[33].value), ExpectedValue(*test.window, firstRecords, 33));
  const QString peer = QStringLiteral("127.0.0.1:%1").arg(tnc.Port());

  test->Nav().SetPosition(2);
  tnc.Serve({second, false, std::chrono::microseconds(300)});
  ASSERT_TRUE(WaitUntil([&] { return test->RecordCount() == allRecords; }));
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(2, allRecords); }))
      << test->Nav().CounterText().toStdString();
  EXPECT_EQ(QString::fromStdString(test->Texts()[33].value), ExpectedValue(*test.window, 2, 33));
  ASSERT_TRUE(WaitUntil([&] {
    return test->Nav().StatusText().startsWith(QStringLiteral("connected to %1 - %2 records, last frame ").arg(peer).arg(allRecords));
  })) << test->Nav().StatusText().toStdString();

  test->Disconnect();
  EXPECT_FALSE(test->Live());
  EXPECT_EQ(test->Nav().StatusText(), QStringLiteral("disconnected from %1 - %2 records").arg(peer).arg(allRecords));
  // The chart, made off the window's thread while records arrive, ends with all of them.
  EXPECT_TRUE(WaitUntil([&] { return test->Chart().CategoryCount() == allRecords; })) << test->Chart().CategoryCount();
  EXPECT_FALSE(test->findChild<QAction*>("MenuFileDisconnect")->isEnabled());
  EXPECT_EQ(test->CurrentFile(), program.filePath("corvane_2026-12-13.kss"));
  Records recorded;
  DecodeFile(LogDecoder(recorded), program.filePath("corvane_2026-12-13.kss").toStdString());
  EXPECT_EQ(recorded.RecordCount(), allRecords);

  QFile conf(program.filePath("conf.ini"));
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  EXPECT_EQ(conf.readAll(), QStringLiteral("KISS_HOST=127.0.0.1\nKISS_PORT=%1\n").arg(tnc.Port()).toUtf8());
  LiveWindow again = MakeLiveWindow(program.path());
  again->ConnectToTnc();  // cancelled
  EXPECT_EQ(again.dialogs->offered.host, "127.0.0.1");
  EXPECT_EQ(again.dialogs->offered.port, tnc.Port());
  EXPECT_FALSE(again->Live());
}

// A followed log: what it holds, then what is appended; an Open ends the
// session at once.
TEST(LiveWindow, FollowedLogGrowsInTheWindowAndAnOpenEndsIt) {
  QTemporaryDir dir;
  const std::vector<Bytes> frames = LogFrames(30, true);
  const Bytes log = Joined(frames);
  const std::string path = dir.filePath("pass.kss").toStdString();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), 2000);
  LiveWindow test = MakeLiveWindow(dir.path());
  test.dialogs->log = QString::fromStdString(path);
  test->FollowLog();
  ASSERT_TRUE(test->Live());
  ASSERT_TRUE(WaitUntil([&] { return test->RecordCount() == RecordsIn(Bytes(log.begin(), log.begin() + 2000)); }));
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(log.data() + 2000), static_cast<std::streamsize>(log.size() - 2000));
  const std::int64_t all = RecordsIn(log);
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(all, all); }));
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().StatusText().startsWith(QStringLiteral("following %1 - %2 records").arg(test.dialogs->log).arg(all)); }))
      << test->Nav().StatusText().toStdString();
  EXPECT_EQ(test->CurrentFile(), test.dialogs->log);
  EXPECT_EQ(test->Nav().TimeStampText().toStdString(), test->Store().At(all).Utc().substr(0, 27));

  test->OpenFiles({QString::fromUtf8(CORVANE_DEMO_LOG)});
  EXPECT_FALSE(test->Live());
  ASSERT_TRUE(WaitUntil([&] { return !test->Decoding(); }));
}

TEST(LiveStatus, TextOfEveryState) {
  const auto now = std::chrono::steady_clock::now();
  const LiveTarget tnc{LiveTarget::Kind::Tnc, "localhost", 8001, "/rec/", {}};
  const LiveTarget followed{LiveTarget::Kind::FollowedLog, {}, 0, {}, "/logs/pass.kss"};
  struct Case {
    const LiveTarget& target;
    LiveProgress progress;
    const char* text;
  };
  const Case cases[] = {
      {tnc, {LiveState::Connecting, {}, {}, {}, {}, {}}, "connecting to localhost:8001"},
      {tnc, {LiveState::Connected, {}, {}, {}, {}, {}}, "connected to localhost:8001 - 7 records, no frame yet"},
      {tnc, {LiveState::Connected, {}, {}, now - seconds(12), {}, {}},
       "connected to localhost:8001 - 7 records, last frame 12 s ago"},
      {tnc, {LiveState::Retrying, "Connection refused", now + std::chrono::milliseconds(3500), {}, {}, {}},
       "reconnecting to localhost:8001 in 4 s: Connection refused"},
      {tnc, {LiveState::Ended, {}, {}, {}, {}, {}}, "disconnected from localhost:8001 - 7 records"},
      {tnc, {LiveState::Connected, {}, {}, now, "/rec/corvane_2026-12-13.kss", "No space left on device"},
       "connected to localhost:8001 - 7 records, last frame 0 s ago - /rec/corvane_2026-12-13.kss could not be "
       "written: No space left on device"},
      {followed, {LiveState::Following, {}, {}, now - seconds(2), {}, {}}, "following /logs/pass.kss - 7 records, last frame 2 s ago"},
      {followed, {LiveState::Ended, "No such file or directory", {}, {}, {}, {}}, "/logs/pass.kss: No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(LiveStatusText(c.target, c.progress, 7, now).toStdString(), c.text);
}

}  // namespace
}  // namespace corvane::ui::test
