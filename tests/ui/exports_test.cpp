// "Write CSV File" and "Write TLM File" from the window: named after the log,
// the core writers' bytes for the store and for the grid as shown, "no input
// file" before any Open, a write the system refuses, and the commands that
// wait while a CSV is written on its own thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sstream>
#include <sys/resource.h>

#include "csv_export.h"
#include "window/navigator.h"
#include "tlm_report.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray CsvOf(const Records& records) {
  std::ostringstream out;
  WriteCsv(out, records, '.');
  return QByteArray::fromStdString(out.str());
}

QByteArray TlmOf(const GridTexts& texts) { return QByteArray::fromStdString(TlmReport(texts)); }

// Files refused beyond `bytes`, as a full disk refuses them; the limit binds
// root too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*handler_)(int);
  rlimit old_{};
};

TEST(Exports, NoInputFileBeforeAnyOpen) {
  TestWindow w = MakeWindow();
  EXPECT_FALSE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled());
  for (void (MainWindow::*command)() : {&MainWindow::WriteCsvFile, &MainWindow::WriteTlmFile}) {
    w->Nav().SetStatus("earlier");
    ((*w).*command)();
    EXPECT_EQ(w->Nav().StatusText(), "no input file");
  }
  EXPECT_TRUE(w.messages->shown.empty());
  EXPECT_FALSE(QFile::exists(".csv"));
  EXPECT_FALSE(QFile::exists(".tlm"));
}

TEST(Exports, TheStoreAndTheShownRecordBesideTheLog) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(QDir().mkpath(folder.Path("run.2")));  // a dot in the folder plays no part
  const QString log = folder.WriteLog("run.2/day1.kss", 30);
  ASSERT_TRUE(OpenAndWait(w, Chosen({log})));
  ASSERT_TRUE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled());
  const QString csv = folder.Path("run.2/day1.csv");
  const QString tlm = folder.Path("run.2/day1.tlm");

  ASSERT_TRUE(ExportAndWait(*w, [&] { w->findChild<QAction*>("WriteCSVFile")->trigger(); }));
  EXPECT_EQ(ReadWhole(csv), CsvOf(w->Store()));
  EXPECT_EQ(w->Nav().StatusText(), csv + " has been written");
  EXPECT_TRUE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled());
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);

  // The record at the scroll bar's position, as the grid shows it.
  w->Nav().SetPosition(17);
  w->findChild<QAction*>("WriteTLMFile")->trigger();
  EXPECT_EQ(ReadWhole(tlm), TlmOf(RecordTexts(w->Store().At(17), '.')));
  EXPECT_EQ(w->Nav().StatusText(), tlm + " has been written");

  // A refused Open empties the value boxes but keeps the log's name: the
  // report that replaces the first one has empty values.
  w.dialog->answers.push_back({LogFileChoice::Outcome::TooManyFiles, {}});
  w->Open();
  ASSERT_EQ(w->CurrentFile(), log);
  w->WriteTlmFile();
  EXPECT_EQ(ReadWhole(tlm), TlmOf(CaptionTexts()));
  EXPECT_EQ(QDir(folder.Path("run.2")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"day1.csv", "day1.kss", "day1.tlm"}));
}

TEST(Exports, RefusedWriteKeepsTheEarlierFileAndSaysWhy) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("day1.kss", 50)})));
  const QString csv = folder.Path("day1.csv");
  ASSERT_TRUE(ExportAndWait(*w, [&] { w->WriteCsvFile(); }));
  const QByteArray earlier = ReadWhole(csv);
  ASSERT_GT(earlier.size(), 4096);

  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(ExportAndWait(*w, [&] { w->WriteCsvFile(); }));
  }
  const QString failure = csv + " could not be written: " + std::strerror(EFBIG);
  EXPECT_EQ(w->Nav().StatusText(), failure);
  ASSERT_EQ(w.messages->shown.size(), 1u);
  EXPECT_EQ(w.messages->shown[0].first, "Error");
  EXPECT_EQ(w.messages->shown[0].second, failure);
  EXPECT_EQ(ReadWhole(csv), earlier);
  EXPECT_EQ(QDir(folder.Path(".")).entryList(QDir::Files | QDir::Hidden), QStringList({"day1.csv", "day1.kss"}));
}

TEST(Exports, CommandsWaitWhileTheCsvIsWrittenAndExitLeavesNoFile) {
  // The export is held at its first progress step until it is asked to stop.
  std::atomic<int> steps{0};
  TestWindow w = MakeWindow({}, [&](const std::atomic<bool>& stopping) {
    ++steps;
    stopping.wait(false);
  });
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("day1.kss", 10000)})));
  w->show();
  const QString csv = folder.Path("day1.csv");

  w->findChild<QAction*>("WriteCSVFile")->trigger();
  ASSERT_TRUE(w->Exporting());
  EXPECT_FALSE(w->findChild<QAction*>("MenuFileOpen")->isEnabled());
  EXPECT_FALSE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled());
  EXPECT_FALSE(w->findChild<QPushButton*>("Command1")->isEnabled());
  EXPECT_EQ(w->cursor().shape(), Qt::BusyCursor);
  w->WriteTlmFile();  // refused, not only greyed out
  w->WriteCsvFile();

  // The window keeps answering and shows how far the export has come.
  const QRegularExpression progress("^" + QRegularExpression::escape(csv) + R"( \((\d+) %\)$)");
  int percent = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QRegularExpressionMatch match = progress.match(w->Nav().StatusText());
        percent = match.hasMatch() ? match.captured(1).toInt() : 0;
        return percent > 0;
      },
      10000))
      << w->Nav().StatusText().toStdString();
  EXPECT_LT(percent, 100) << "a step within the records";

  w->findChild<QAction*>("MenuFileExit")->trigger();
  EXPECT_FALSE(w->Exporting());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(steps.load(), 1) << "stopped where it was held";
  QCoreApplication::processEvents();
  EXPECT_NE(w->Nav().StatusText(), csv + " has been written");
  EXPECT_TRUE(w.messages->shown.empty());
  EXPECT_EQ(QDir(folder.Path(".")).entryList(QDir::Files | QDir::Hidden), QStringList({"day1.kss"}));
}

}  // namespace
}  // namespace corvane::ui::test
