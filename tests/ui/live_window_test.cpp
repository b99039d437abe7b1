/*
 * Drives the window's live sessions and checks the parts they report through. A fake TNC serves
 * frames over TCP, a followed log grows or is cut, and a second session is continued, restarted or
 * cancelled. FakeLiveDialogs gives scripted answers and records what the window offered.
 * MakeLiveWindow injects these dialogs and a fake clock, so reconnect pauses take no time and the
 * recorded frames get the clock's times. RecordsIn decodes bytes apart from the window to get the
 * expected counts, and WaitUntil runs the event loop until a condition holds. The LiveStatus tests
 * call the indicator look, the status text, the retry setting and TcpSource's pauses directly.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTest>
#include <filesystem>
#include <fstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "input_feed.h"
#include "live/connection_indicator.h"
#include "live_settings.h"
#include "messages/message_log.h"
#include "tcp_source.h"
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

// Scripted answers for the window's live dialogs. Each question is answered from a public field
// that the test sets before the call.
class FakeLiveDialogs : public LiveDialogs {
 public:
  std::optional<TncChoice> tnc;
  QString log;
  TncChoice offered;  // what the window offered last
  // Keeps the choice the window offered and returns the scripted one. A nullopt here makes the
  // connection attempt a cancelled one.
  std::optional<TncChoice> AskTnc(QWidget* /*parent*/, const TncChoice& last) override {
    offered = last;
    return tnc;
  }
  QString ChooseFollowedLog(QWidget* /*parent*/) override { return log; }
  std::deque<SessionStart> starts;  // answers to "continue the session?", New once they run out
  int continueAsked = 0;
  // Answers are used up in order, one per question. Once the queue is empty every further question
  // gets New.
  SessionStart AskContinue(QWidget* /*parent*/, std::int64_t /*records*/) override {
    ++continueAsked;
    if (starts.empty()) return SessionStart::New;
    const SessionStart answer = starts.front();
    starts.pop_front();
    return answer;
  }
};

// The dialogs pointer is taken before ownership moves into the window's seams. The test relies on
// the window keeping them for as long as it lives.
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

// Polls every 10 ms and checks the condition before each wait. It gives up once more than 20000 ms
// have been counted, about 2000 waits, and returns false.
bool WaitUntil(const std::function<bool()>& done) {
  for (int waited = 0; !done(); waited += 10) {
    if (waited > 20000) return false;
    QTest::qWait(10);
  }
  return true;
}

// Decodes the bytes from a temporary file with the same LogDecoder the program uses. The folder is
// removed on return.
std::int64_t RecordsIn(const Bytes& log) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("log.kss").toStdString();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
  Records records;
  DecodeFile(LogDecoder(records), path);
  return records.RecordCount();
}

// The window's record counter, such as "#5 / 40".
QString Counter(std::int64_t position, std::int64_t total) { return QStringLiteral("#%1 / %2").arg(position).arg(total); }

// Records appear as the TNC sends them and the shown record follows the
// newest; once the user has moved back, it stays while the total grows.
// The TNC is kept in conf.ini, the stream is recorded beside the snapshots,
// and Disconnect ends the session with its count in the status line.
TEST(LiveWindow, TncRecordsAppearFollowingTheNewestUntilTheUserMovesBack) {
  QTemporaryDir program;
  const std::vector<Bytes> frames = LogFrames(40, false);
  // The 40 frames are served in two batches of 20, so the total can grow after the user has moved
  // back.
  const std::vector<Bytes> first(frames.begin(), frames.begin() + 20), second(frames.begin() + 20, frames.end());
  const std::int64_t firstRecords = RecordsIn(Joined(first)), allRecords = RecordsIn(Joined(frames));
  FakeTnc tnc;
  tnc.Serve({first, true, std::chrono::microseconds(300)});

  LiveWindow test = MakeLiveWindow(program.path());
  // Before the first question nothing has been offered yet.
  EXPECT_EQ(test.dialogs->offered.host, QString());  // not asked yet
  test.dialogs->tnc = TncChoice{"127.0.0.1", tnc.Port()};
  test->ConnectToTnc();
  // With no TNC in conf.ini yet, the window offers localhost on port 8001.
  EXPECT_EQ(test.dialogs->offered.host, "localhost");
  EXPECT_EQ(test.dialogs->offered.port, 8001);
  ASSERT_TRUE(test->Live());
  // Position and total both equal the first batch's count, which shows the displayed record
  // follows the newest.
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(firstRecords, firstRecords); }))
      << test->Nav().CounterText().toStdString() << " " << test->Nav().StatusText().toStdString();
  EXPECT_EQ(QString::fromStdString(test->Texts()[33].value), ExpectedValue(*test.window, firstRecords, 33));
  const QString peer = QStringLiteral("127.0.0.1:%1").arg(tnc.Port());

  // Moving back to record 2 stops the following. After the second batch the total grows while the
  // position stays at 2.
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
  // The session's recording is the current file and lies in the program folder. Decoding it gives
  // every record received.
  EXPECT_EQ(test->CurrentFile(), program.filePath("corvane_2026-12-13.kss"));
  Records recorded;
  DecodeFile(LogDecoder(recorded), program.filePath("corvane_2026-12-13.kss").toStdString());
  EXPECT_EQ(recorded.RecordCount(), allRecords);

  QFile conf(program.filePath("conf.ini"));
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  // Only the chosen host and port are written, with LF endings, into a conf.ini that did not exist
  // before.
  EXPECT_EQ(conf.readAll(), QStringLiteral("KISS_HOST=127.0.0.1\nKISS_PORT=%1\n").arg(tnc.Port()).toUtf8());
  LiveWindow again = MakeLiveWindow(program.path());
  // The dialogs answer nullopt, so the attempt is cancelled, but the offer already comes from the
  // saved conf.ini.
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
  // Only the first 2000 bytes are written, which may end inside a frame. RecordsIn on the same
  // prefix gives the count the window should reach.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), 2000);
  LiveWindow test = MakeLiveWindow(dir.path());
  test.dialogs->log = QString::fromStdString(path);
  test->FollowLog();
  ASSERT_TRUE(test->Live());
  ASSERT_TRUE(WaitUntil([&] { return test->RecordCount() == RecordsIn(Bytes(log.begin(), log.begin() + 2000)); }));
  // The rest is appended rather than rewritten, so the follower sees the file grow from where it
  // stopped reading.
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(log.data() + 2000), static_cast<std::streamsize>(log.size() - 2000));
  const std::int64_t all = RecordsIn(log);
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(all, all); }));
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().StatusText().startsWith(QStringLiteral("following %1 - %2 records").arg(test.dialogs->log).arg(all)); }))
      << test->Nav().StatusText().toStdString();
  EXPECT_EQ(test->CurrentFile(), test.dialogs->log);
  // The time stamp shows the first 27 characters of the newest record's UTC text.
  EXPECT_EQ(test->Nav().TimeStampText().toStdString(), test->Store().At(all).Utc().substr(0, 27));

  test->OpenFiles({QString::fromUtf8(CORVANE_DEMO_LOG)});
  // Opening files ends the live session at once, checked right after the call. The decode is then
  // waited for so the window is idle when it is destroyed.
  EXPECT_FALSE(test->Live());
  ASSERT_TRUE(WaitUntil([&] { return !test->Decoding(); }));
}

// Truncates the file and writes the first size bytes. A size smaller than the log cuts it short.
void WriteBytes(const std::string& path, const Bytes& bytes, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

// True when any message log entry has the given kind and contains the text.
bool Logged(const MainWindow& window, StatusKind kind, const QString& part) {
  for (const MessageLog::Entry& entry : window.Messages().Entries())
    if (entry.kind == kind && entry.text.contains(part)) return true;
  return false;
}

// Following again asks what to do with the records shown: continuing adds
// the new ones after them, numbered on; a new session starts from none;
// cancelling keeps all as it is.
TEST(LiveWindow, AnotherSessionContinuesTheRecordsShownWhenAskedTo) {
  QTemporaryDir dir;
  const Bytes log = Joined(LogFrames(20, true));
  const std::string path = dir.filePath("pass.kss").toStdString();
  WriteBytes(path, log, log.size());
  const std::int64_t records = RecordsIn(log);
  LiveWindow test = MakeLiveWindow(dir.path());
  test.dialogs->log = QString::fromStdString(path);
  test->FollowLog();
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(records, records); }));
  test->Disconnect();
  // The first session started with nothing shown, so nothing was asked.
  EXPECT_EQ(test.dialogs->continueAsked, 0);  // nothing was shown before

  // The next three FollowLog calls use up Cancel, Continue and New in that order.
  test.dialogs->starts = {SessionStart::Cancel, SessionStart::Continue, SessionStart::New};
  test->FollowLog();
  // Cancel leaves the window as it was: not live, with the same records.
  EXPECT_FALSE(test->Live());
  EXPECT_EQ(test->RecordCount(), records);
  test->FollowLog();
  ASSERT_TRUE(test->Live());
  // Continue reads the same log again after the records already shown, so the total doubles.
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(2 * records, 2 * records); }))
      << test->Nav().CounterText().toStdString();
  // Record records + 1 is the log's first record again, numbered after the first session's
  // records.
  EXPECT_EQ(test->Store().At(records + 1).Utc(), test->Store().At(1).Utc());  // the log read again, after the first
  test->Disconnect();
  test->FollowLog();
  // New starts from no records, so the counter falls back to a single log's worth.
  ASSERT_TRUE(WaitUntil([&] { return test->Nav().CounterText() == Counter(records, records); }))
      << test->Nav().CounterText().toStdString();
  EXPECT_EQ(test.dialogs->continueAsked, 3);
  EXPECT_TRUE(Logged(*test.window, StatusKind::Note, "the session continues after record " + QString::number(records)));
}

// A followed log cut below what was read: its records stay, reading starts
// over at its start, and the message log says so.
TEST(LiveWindow, TruncatedFollowedLogIsToldAndItsRecordsKept) {
  QTemporaryDir dir;
  const Bytes log = Joined(LogFrames(20, true));
  const std::string path = dir.filePath("pass.kss").toStdString();
  WriteBytes(path, log, log.size());
  const std::int64_t records = RecordsIn(log);
  LiveWindow test = MakeLiveWindow(dir.path());
  test.dialogs->log = QString::fromStdString(path);
  test->FollowLog();
  ASSERT_TRUE(WaitUntil([&] { return test->RecordCount() == records; }));
  // The session's refreshes leave another message its time in the status line.
  test->Nav().SetStatus("pass.csv has been written");
  QTest::qWait(3 * static_cast<int>(LiveSession::kRefreshInterval.count()));
  EXPECT_EQ(test->Nav().StatusText(), "pass.csv has been written");
  // Cutting the file to 600 bytes puts its end below the offset already read.
  WriteBytes(path, log, 600);
  // The two warnings come in events of their own; a slow run may see one first.
  ASSERT_TRUE(WaitUntil([&] {
    return Logged(*test.window, StatusKind::Warning, "reading restarted at byte 0") &&
           Logged(*test.window, StatusKind::Warning, test.dialogs->log + " was truncated");
  }));
  // The records already read are kept. Reading again from byte 0 may add more on top of them.
  EXPECT_GE(test->RecordCount(), records);
  EXPECT_TRUE(Logged(*test.window, StatusKind::Warning, test.dialogs->log + " was truncated"));
  EXPECT_TRUE(Logged(*test.window, StatusKind::Note, "following " + test.dialogs->log));
  // Only the lamp is compared: it must match the look of a followed log in the Following state,
  // not a warning look.
  LiveTarget following;
  following.kind = LiveTarget::Kind::FollowedLog;
  LiveReport report;
  report.state = LiveState::Following;
  EXPECT_EQ(test->Indicator().Lamp(), LookOf(following, report, 0, {}).lamp);
  // An unshown window passes, since its indicator cannot be visible.
  EXPECT_TRUE(test->Indicator().isVisible() || !test->isVisible());
}

TEST(LiveStatus, IndicatorOfEveryState) {
  const auto now = std::chrono::steady_clock::now();
  const LiveTarget tnc{LiveTarget::Kind::Tnc, "localhost", 8001, "/rec/", {}};
  const LiveTarget followed{LiveTarget::Kind::FollowedLog, {}, 0, {}, "/logs/pass.kss"};
  // Every report has 9 frames, a retry due 4 s from now and by default a connection 10 s old. The
  // record count, 7, is passed to LookOf separately.
  auto report = [&](LiveState state, std::optional<seconds> frameAge, seconds connectedFor = seconds(10)) {
    LiveReport r;
    r.state = state;
    r.frames = 9;
    r.connectedAt = now - connectedFor;
    r.retryAt = now + seconds(4);
    if (frameAge) r.lastFrame = now - *frameAge;
    return r;
  };
  // Green is taken from a fresh connected report, and amber from a retrying one below.
  const QColor green = LookOf(tnc, report(LiveState::Connected, seconds(3)), 7, now).lamp;
  struct Case {
    const LiveTarget& target;
    LiveReport report;
    std::string text;
    bool amber;
  } cases[] = {
      {tnc, report(LiveState::Connected, seconds(3)), "connected - localhost:8001 - 7 records, 9 frames, last frame 3 s ago", false},
      {tnc, report(LiveState::Connected, seconds(119)), "connected - localhost:8001 - 7 records, 9 frames, last frame 119 s ago", false},
      {tnc, report(LiveState::Connected, seconds(120)), "connected - localhost:8001 - 7 records, 9 frames, last frame 120 s ago", true},
      {tnc, report(LiveState::Connected, std::nullopt, seconds(150)), "connected - localhost:8001 - 7 records, 9 frames, no frame yet", true},
      {tnc, report(LiveState::Retrying, seconds(3)), "reconnecting in 4 s - localhost:8001 - 7 records, 9 frames, last frame 3 s ago", true},
      {tnc, report(LiveState::Ended, seconds(3)), "disconnected - localhost:8001 - 7 records, 9 frames, last frame 3 s ago", false},
      {followed, report(LiveState::Following, seconds(2)), "following - /logs/pass.kss - 7 records, 9 frames, last frame 2 s ago", false},
  };
  const QColor amber = LookOf(tnc, report(LiveState::Retrying, {}), 7, now).lamp;
  for (const Case& c : cases) {
    const ConnectionLook look = LookOf(c.target, c.report, 7, now);
    EXPECT_EQ(look.text.toStdString(), c.text);
    EXPECT_EQ(look.lamp == amber, c.amber) << c.text;
  }
  EXPECT_NE(green, amber);
  // The ended lamp is neither amber, by its case above, nor green.
  EXPECT_NE(LookOf(tnc, report(LiveState::Ended, {}), 7, now).lamp, green);
}

// The window waits 1, 2 and 4 s between attempts to reach a TNC and then
// KISS_RETRY_MAX_S, 5 s unless conf.ini says otherwise.
TEST(LiveStatus, ReconnectPausesGrowToTheLongestOfConfIni) {
  // An empty line leaves the default of 5. The key is read in any case and with spaces around "=".
  // Values of 1 and 12 are taken, while 0, 3601 and a value with a unit leave 5.
  struct Case {
    const char* line;
    int longest;
  } cases[] = {{"", 5}, {"KISS_RETRY_MAX_S=12", 12}, {"kiss_retry_max_s = 1", 1}, {"KISS_RETRY_MAX_S=0", 5},
               {"KISS_RETRY_MAX_S=3601", 5}, {"KISS_RETRY_MAX_S=4s", 5}};
  for (const Case& c : cases) {
    LiveSettings settings;
    ApplyLiveSettingsLine(settings, c.line);
    EXPECT_EQ(settings.kissRetryMaxS, c.longest) << c.line;
  }

  // A port of 127.0.0.1 that was just free: connecting is refused.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const int port = ntohs(address.sin_port);
  corvane::test::FakeClock clock(corvane::test::UtcTime(2026, 12, 13, 10, 0, 0, 0));
  std::atomic<bool> stop{false};
  // Read stops after the sixth pause, when onSleep sets the stop flag that Read watches.
  clock.onSleep = [&] {
    if (clock.Pauses().size() >= 6) stop = true;
  };
  // The listener caps the pauses at 5 s, so 1, 2 and 4 s are followed by 5 s each time.
  struct FivePauses : ConnectionListener {
    std::chrono::milliseconds LongestPause() const override { return seconds(5); }
  } listener;
  TcpSource source("127.0.0.1", port, clock, &listener);
  std::array<std::uint8_t, 64> buffer{};
  source.Read(buffer, stop);
  using std::chrono::milliseconds;
  EXPECT_EQ(clock.Pauses(), (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(4000),
                                                       milliseconds(5000), milliseconds(5000), milliseconds(5000)}));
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
  // LiveProgress holds the state, an error text, the retry time, the last frame time, and a
  // recording path with its error. A retry 3500 ms away is shown as "in 4 s", rounded up.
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
  // Every case is formatted with 7 records and the same now, so the texts can be compared exactly.
  for (const Case& c : cases) EXPECT_EQ(LiveStatusText(c.target, c.progress, 7, now).toStdString(), c.text);
}

}  // namespace
}  // namespace corvane::ui::test
