// The Open command: where the scroll bar ends up, cancel and refusal of the
// dialog, logs that cannot be read or hold no record, and the window while a
// decode runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../decoding/test_frames.h"
#include "messages/message_log.h"
#include "window/channel_grid.h"
#include "chart/chart_panel.h"
#include "window/navigator.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

TEST(OpenCommand, ScrollPositionStaysUnlessTheNewMaximumIsBelowIt) {
  // The position 57, set on a 60-record log, is kept when the new maximum allows it and clamped
  // when it does not. With 100 records it stays at 57, and with 30 it becomes 30. With files of 30
  // and 70, it is clamped to 30 after the first file and stays there when the total rises to 100.
  const struct {
    std::vector<std::uint64_t> records;  // per file of the second Open
    const char* counter;
    int position;
  } cases[] = {
      {{100}, "#57 / 100", 57},
      {{30}, "#30 / 30", 30},
      {{30, 70}, "#30 / 100", 30},  // moved down after the first file and stays
  };
  LogFolder folder;
  const QString first = folder.WriteLog("first.kss", 60);
  for (const auto& c : cases) {
    // Each case gets a fresh window, so the first Open always starts from the same 60-record
    // state.
    TestWindow w = MakeWindow();
    ASSERT_TRUE(OpenAndWait(w, Chosen({first})));
    w->Nav().SetPosition(57);
    ASSERT_EQ(w->Nav().CounterText(), "#57 / 60");

    QStringList logs;
    // The file name carries the index and record count, and the seed i + 2 differs per file, so
    // two files never share a name or content.
    for (std::size_t i = 0; i < c.records.size(); ++i)
      logs << folder.WriteLog(QStringLiteral("part%1_%2.kss").arg(i).arg(c.records[i]), c.records[i], i + 2);
    ASSERT_TRUE(OpenAndWait(w, Chosen(logs)));
    EXPECT_EQ(w->Nav().CounterText(), c.counter);
    EXPECT_EQ(w->Nav().Position(), c.position);
    EXPECT_EQ(w->Grid().ValueText(62), ExpectedValue(*w, c.position, 62));
    // The records of one Open follow each other over its files.
    EXPECT_EQ(QString::fromStdString(w->Store().At(w->RecordCount()).File()), logs.back());
  }
}

// After a decode the status line tells what it gave: per file, and over
// several files the totals; a log that cannot be read keeps its message.
TEST(OpenCommand, StatusLineTellsRecordsAndRejectedFrames) {
  LogFolder folder;
  // WriteLogFile returns the generator's statistics, which give the exact number of rejected
  // frames the status line must report.
  const auto write = [&](const QString& name, std::uint64_t records, std::uint64_t seed) {
    return logsynth::WriteLogFile({records, 0, seed}, folder.Path(name).toStdString());
  };
  const logsynth::LogStats a = write("a.kss", 300, 4);
  const logsynth::LogStats b = write("b.kss", 120, 5);
  write("one.kss", 1, 6);
  // Rejected frames come from other stations' frames that the generator mixes in; without any, the
  // count check below would prove nothing.
  ASSERT_GT(a.rejectedFrames + b.rejectedFrames, 1u) << "the generator mixes in other stations' frames";

  TestWindow w = MakeWindow();
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.Path("a.kss")})));
  EXPECT_EQ(w->Nav().StatusText(),
            QStringLiteral("%1: 300 records, %2 rejected frames").arg(folder.Path("a.kss")).arg(a.rejectedFrames));

  // Two files give a summary line with totals: 300 + 120 = 420 records, and the sum of both
  // rejected-frame counts.
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.Path("b.kss"), folder.Path("a.kss")})));
  EXPECT_EQ(w->Nav().StatusText(),
            QStringLiteral("2 files: 420 records, %1 rejected frames").arg(a.rejectedFrames + b.rejectedFrames));

  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.Path("one.kss")})));
  // A single record is reported in the singular, "1 record"; only the prefix is checked because
  // the rejected count is not taken from the generator here.
  EXPECT_TRUE(w->Nav().StatusText().startsWith(folder.Path("one.kss") + ": 1 record, ")) << w->Nav().StatusText().toStdString();

  // When one file cannot be read, its system error replaces the summary, even though a.kss was
  // decoded.
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.Path("a.kss"), folder.Path("missing.kss")})));
  EXPECT_EQ(w->Nav().StatusText(), folder.Path("missing.kss") + ": No such file or directory");
}

TEST(OpenCommand, CancelDecodesThePreviousSelectionAgain) {
  TestWindow w = MakeWindow();
  // Cancel at the very first Open: nothing to decode.
  ASSERT_TRUE(OpenAndWait(w, Cancelled()));
  EXPECT_EQ(w->RecordCount(), 0);
  EXPECT_FALSE(w->Nav().NavigationEnabled());

  LogFolder folder;
  const QString a = folder.WriteLog("a.kss", 10, 1);
  const QString b = folder.WriteLog("b.kss", 20, 2);
  const QString c = folder.WriteLog("C.kss", 5, 3);
  ASSERT_TRUE(OpenAndWait(w, Chosen({b, c, a})));
  // The selection is sorted ascending without regard to case, so b, C, a becomes a, b, C.
  EXPECT_EQ(w->Selection(), QStringList({a, b, c})) << "ascending, ignoring case";
  EXPECT_EQ(w->RecordCount(), 35);

  ASSERT_TRUE(OpenAndWait(w, Cancelled()));
  // The dialog was asked three times: for the first cancel, the chosen files, and this cancel.
  EXPECT_EQ(w.dialog->asked, 3);
  EXPECT_EQ(w->Selection(), QStringList({a, b, c}));
  // The cancel decodes a, b and C again, giving 10 + 20 + 5 = 35 records numbered from 1, with
  // a.kss's first record at position 1.
  EXPECT_EQ(w->RecordCount(), 35) << "numbered from 1 again";
  EXPECT_EQ(QString::fromStdString(w->Store().At(1).File()), a);
  EXPECT_EQ(w->Nav().CounterText(), "#1 / 35");
}

TEST(OpenCommand, TooManyFilesAreRefusedWithAMessage) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  const QString log = folder.WriteLog("a.kss", 8);
  ASSERT_TRUE(OpenAndWait(w, Chosen({log})));

  // A TooManyFiles outcome carries no file list; the window only reports it.
  ASSERT_TRUE(OpenAndWait(w, {LogFileChoice::Outcome::TooManyFiles, {}}));
  ASSERT_EQ(w.messages->shown.size(), 1u);
  EXPECT_EQ(w.messages->shown[0].first, "CORVANE Telemetry Decoder (ORVELL)");
  // The refusal message is shown in German under the window's own title.
  EXPECT_EQ(w.messages->shown[0].second, QString::fromUtf8("Es wurden zu viele Dateien ausgewählt!"));
  EXPECT_EQ(w->Selection(), QStringList({log}));
  // The records and the value boxes are cleared while the selection is kept, yet the counter still
  // reads "#1 / 8".
  EXPECT_EQ(w->RecordCount(), 0);
  EXPECT_TRUE(w->Grid().ValueText(33).isEmpty());
  EXPECT_EQ(w->Nav().CounterText(), "#1 / 8") << "the counter keeps what it showed";
}

TEST(OpenCommand, UnreadableLogIsNamedAndTheOthersGoOn) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  const QString missing = folder.Path("a_missing.kss");
  const QString log = folder.WriteLog("b.kss", 6);
  // After sorting, "a_missing" comes before "b", so the missing file is tried first and the
  // readable log is decoded after it.
  ASSERT_TRUE(OpenAndWait(w, Chosen({log, missing})));
  EXPECT_EQ(w->Nav().StatusText(), missing + ": No such file or directory");
  EXPECT_EQ(w->RecordCount(), 6);
  EXPECT_EQ(w->Nav().CounterText(), "#1 / 6");
  EXPECT_EQ(w->CurrentFile(), log);

  // Decoded last, it leaves the exports named after the log that was read.
  const QString missingLast = folder.Path("z_missing.kss");
  // "z_missing" sorts after "b", so this time the missing file is tried last; CurrentFile still
  // names the log that was read, so the exports are named after it.
  ASSERT_TRUE(OpenAndWait(w, Chosen({log, missingLast})));
  EXPECT_EQ(w->Nav().StatusText(), missingLast + ": No such file or directory");
  EXPECT_EQ(w->CurrentFile(), log);
}

TEST(OpenCommand, OpenWithoutARecordShowsAnEmptyWindow) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("full.kss", 50)})));
  QFile empty(folder.Path("empty.kss"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();

  // The file opened here holds no byte at all.
  ASSERT_TRUE(OpenAndWait(w, Chosen({empty.fileName()})));
  // With no record, the counter reads "#0 / 0", unlike the "#1" it shows before any Open.
  EXPECT_EQ(w->Nav().CounterText(), "#0 / 0");
  EXPECT_FALSE(w->Nav().NavigationEnabled());
  for (const ChannelTexts& texts : w->Texts()) EXPECT_TRUE(texts.value.empty());
  EXPECT_TRUE(w->Nav().TimeStampText().isEmpty());
  EXPECT_TRUE(w->Nav().LinkSummaryText().isEmpty());
  EXPECT_EQ(w->Chart().CategoryCount(), 0);
  // The chart keeps channel 33's caption even with zero categories.
  EXPECT_EQ(w->Chart().Caption(), "Batt0 Volt (V)");
}

// A file that holds nothing to decode is told as corvane-cli tells it, an
// error, whether it was chosen or dropped; a log of far more rejected frames
// than records gives a warning naming the most common reason.
TEST(OpenCommand, FilesThatAreNoLogsAreToldAsTheCommandLineTellsThem) {
  LogFolder folder;
  const auto write = [&](const QString& name, const corvane::test::Bytes& bytes) {
    QFile file(folder.Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return file.fileName();
  };
  const std::string text = "2024-03-10 09:53:03 notes of the pass\n";
  // Expected result is 2 records and 30 rejections: the two default data frames become records,
  // and the thirty frames built with "QB1XYZ" are rejected as not coming from the expected
  // station.
  corvane::test::Bytes mostlyRejected = corvane::test::Kiss(corvane::test::PointingFrame("t UTC;1;2;3"));
  for (int i = 0; i < 2; ++i) mostlyRejected = corvane::test::Concat({mostlyRejected, corvane::test::Kiss(corvane::test::DataFrame())});
  for (int i = 0; i < 30; ++i) mostlyRejected = corvane::test::Concat({mostlyRejected, corvane::test::Kiss(corvane::test::DataFrame("QB1XYZ"))});
  const QString notes = write("notes.txt", corvane::test::Bytes(text.begin(), text.end()));
  // These eight bytes contain no FEND, so the file cannot be split into KISS frames.
  const QString picture = write("picture.kss", corvane::test::Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  const QString mixed = write("mixed.kss", mostlyRejected);
  // Dropping needs an accepted drag-enter event before the drop event, just as in the drop test
  // above.
  const auto drop = [](TestWindow& w, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << path.toStdString();
    QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    return DecodeAndWait(*w, [&] { QApplication::sendEvent(w.window.get(), &dropped); });
  };
  struct Case {
    QString path;
    bool dropped;
    StatusKind kind;
    QString told;
    std::int64_t records;
  };
  // The notes text is 38 bytes long. Its first 16 characters, "2024-03-10 09:53", are quoted and
  // followed by "…", and the message is the same whether the file was chosen or dropped.
  const Case cases[] = {
      {notes, false, StatusKind::Error, "not a KISS log or frame export (starts with \"2024-03-10 09:53…\"; no FEND in its 38 bytes)", 0},
      {notes, true, StatusKind::Error, "not a KISS log or frame export (starts with \"2024-03-10 09:53…\"; no FEND in its 38 bytes)", 0},
      {picture, true, StatusKind::Error, "not a KISS log or frame export (starts with \"\\x89PNG\\x0D\\x0A\\x1A\\x0A\"; no FEND in its 8 bytes)", 0},
      {mixed, false, StatusKind::Warning, "30 frames rejected against 2 records (most often: not from QT7ORB-1)", 2},
  };
  for (const Case& c : cases) {
    // Each case gets a new window, so its message log holds only that case's entries.
    TestWindow w = MakeWindow();
    ASSERT_TRUE(c.dropped ? drop(w, c.path) : OpenAndWait(w, Chosen({c.path})));
    const QString told = c.path + ": " + c.told;
    const auto& entries = w->Messages().Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [&](const MessageLog::Entry& e) { return e.kind == c.kind && e.text == told; }))
        << told.toStdString();
    EXPECT_EQ(w->Nav().StatusText(), told);
    EXPECT_EQ(w->RecordCount(), c.records);
    // The TLM menu is enabled only when the decode gave at least one record: it is disabled for
    // the three error cases and enabled for the mixed log's 2 records.
    EXPECT_EQ(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled(), c.records > 0)
        << "nothing to export without a record";
  }
}

// A FIFO holds the decode open for as long as the test keeps writing to it.
class OpenFifo {
 public:
  // Creates the FIFO with owner-only permissions, then opens it; Valid reports whether the open
  // gave a descriptor.
  explicit OpenFifo(const QString& path) : path_(path) {
    ::mkfifo(path.toLocal8Bit().constData(), 0600);
    // Read and write, so the decoder's reads wait for data instead of
    // seeing an end.
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR);
  }
  ~OpenFifo() { Close(); }
  // Succeeds only if every byte went out in the one write call; a partial write counts as failure.
  bool Write(const std::vector<std::uint8_t>& bytes) const {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Closing the only writer lets the decoder's read see end of file, which ends the decode.
  // Setting the descriptor to -1 makes a second Close, or the destructor, do nothing.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Valid() const { return fd_ >= 0; }

 private:
  QString path_;
  int fd_ = -1;
};

TEST(OpenCommand, WindowAnswersWhileADecodeRuns) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  OpenFifo fifo(folder.Path("live.kss"));
  ASSERT_TRUE(fifo.Valid());

  QSignalSpy finished(w.window.get(), &MainWindow::DecodeFinished);
  w.dialog->answers.push_back(Chosen({folder.Path("live.kss")}));
  w->Open();
  // Open starts the decode and returns at once, because the FIFO keeps the read waiting for data.
  ASSERT_TRUE(w->Decoding());
  EXPECT_FALSE(w->findChild<QAction*>("MenuFileOpen")->isEnabled());
  EXPECT_FALSE(w->findChild<QPushButton*>("Command1")->isEnabled());
  EXPECT_FALSE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled());
  // Open, the Command1 button and the TLM menu are disabled while the cursor shows busy, so no
  // second decode or export can start.
  EXPECT_EQ(w->cursor().shape(), Qt::BusyCursor);

  ASSERT_TRUE(fifo.Write(logsynth::GenerateLog({7, 0, 1}).bytes));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->RecordCount() == 7; }, 10000));
  // While the decode runs, the status line shows only the path; the summary with counts comes
  // after the decode finishes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->Nav().StatusText() == folder.Path("live.kss"); }, 5000));
  // Selecting a channel mid-decode charts only the 7 records decoded so far.
  w->SelectChannel(34);  // charts the records decoded so far
  EXPECT_EQ(w->Chart().CategoryCount(), 7);
  w->findChild<QCheckBox*>("Check1")->click();  // the chart of the file's end is a line
  // A second Open during the decode is refused before the dialog opens, so the dialog's ask count
  // stays at 1.
  w->Open();  // refused while the decode runs
  EXPECT_EQ(w.dialog->asked, 1);

  fifo.Close();
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_TRUE(w->findChild<QAction*>("MenuFileOpen")->isEnabled());
  EXPECT_TRUE(w->findChild<QPushButton*>("Command1")->isEnabled());
  EXPECT_TRUE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled()) << "a log has been decoded";
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(w->Nav().CounterText(), "#1 / 7");
  // When the decode finishes, channel 33 is selected again even though 34 was chosen during the
  // decode. The line style chosen mid-decode is kept, and all 7 records are charted.
  EXPECT_EQ(w->SelectedChannel(), 33);
  EXPECT_FALSE(w->Chart().ShowsBars());
  EXPECT_EQ(w->Chart().CategoryCount(), 7);
}

// The log's writer has gone silent, so the decode waits in a read: Exit must
// still end it at once.
TEST(OpenCommand, ClosingTheWindowStopsTheDecode) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  OpenFifo fifo(folder.Path("silent.kss"));
  ASSERT_TRUE(fifo.Valid());
  w.dialog->answers.push_back(Chosen({folder.Path("silent.kss")}));
  w->show();
  w->Open();
  ASSERT_TRUE(w->Decoding());
  ASSERT_TRUE(fifo.Write(logsynth::GenerateLog({5, 0, 1}).bytes));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->RecordCount() == 5; }, 10000));
  // The decode is blocked in a read of the silent FIFO, yet Exit must end it, hide the window and
  // leave no application-wide override cursor.
  w->findChild<QAction*>("MenuFileExit")->trigger();
  EXPECT_FALSE(w->Decoding());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace corvane::ui::test
