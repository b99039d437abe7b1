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
#include "table_export.h"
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

  // A refused Open empties the value boxes but keeps the log's name: with
  // no record shown the commands are greyed out and refused, and the
  // reports written before stay as they were.
  const QByteArray report = ReadWhole(tlm);
  w.dialog->answers.push_back({LogFileChoice::Outcome::TooManyFiles, {}});
  w->Open();
  ASSERT_EQ(w->CurrentFile(), log);
  EXPECT_FALSE(w->findChild<QMenu*>("MnuSettings")->menuAction()->isEnabled());
  for (void (MainWindow::*command)() : {&MainWindow::WriteCsvFile, &MainWindow::WriteTlmFile}) {
    ((*w).*command)();
    EXPECT_EQ(w->Nav().StatusText(), "no record to export");
  }
  EXPECT_FALSE(w->Exporting());
  EXPECT_EQ(ReadWhole(tlm), report);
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
  // The user is asked at once whether to write it elsewhere; "No" leaves it at that.
  const QString failure = csv + " could not be written: " + std::strerror(EFBIG);
  EXPECT_EQ(w->Nav().StatusText(), failure);
  EXPECT_TRUE(w.messages->shown.empty());
  ASSERT_EQ(w.messages->asked.size(), 1u);
  EXPECT_EQ(w.messages->asked[0], failure + "\n\nWrite the CSV file somewhere else?");
  EXPECT_TRUE(w.dialog->saveSuggested.empty());
  EXPECT_EQ(ReadWhole(csv), earlier);
  EXPECT_EQ(QDir(folder.Path(".")).entryList(QDir::Files | QDir::Hidden), QStringList({"day1.csv", "day1.kss"}));
}

// The log's folder takes no file of that name (a folder holds it, which
// refuses root as well): "Yes" opens the save dialog at once and the file
// goes where the user says; a cancelled dialog writes nothing.
TEST(Exports, RefusedWriteBesideTheLogOffersToWriteItElsewhere) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("day1.kss", 20)})));
  ASSERT_TRUE(QDir().mkpath(folder.Path("day1.csv")) && QDir().mkpath(folder.Path("day1.tlm")));
  ASSERT_TRUE(QDir().mkpath(folder.Path("elsewhere")));
  w.messages->answer = true;
  w->Nav().SetPosition(5);
  struct Case {
    const char* item;
    QString beside, chosen;
    QByteArray expected;
  };
  const Case cases[] = {
      {"WriteCSVFile", folder.Path("day1.csv"), folder.Path("elsewhere/a.csv"), CsvOf(w->Store())},
      {"WriteTLMFile", folder.Path("day1.tlm"), folder.Path("elsewhere/a.tlm"),
       TlmOf(RecordTexts(w->Store().At(5), '.'))},
      {"WriteCSVFile", folder.Path("day1.csv"), {}, {}},  // cancelled
  };
  for (const Case& c : cases) {
    w.messages->asked.clear();
    w.dialog->saveSuggested.clear();
    if (!c.chosen.isEmpty()) w.dialog->savePaths.push_back(c.chosen);
    ASSERT_TRUE(ExportAndWait(*w, [&] { w->findChild<QAction*>(c.item)->trigger(); }));
    ASSERT_TRUE(ExportAndWait(*w, [] {}));  // the export to the chosen file, if one runs
    ASSERT_EQ(w.messages->asked.size(), 1u) << c.item;
    EXPECT_TRUE(w.messages->asked[0].startsWith(c.beside + " could not be written: ")) << w.messages->asked[0].toStdString();
    EXPECT_EQ(w.dialog->saveSuggested, std::vector<QString>({c.beside})) << "the log's folder is writable";
    if (c.chosen.isEmpty()) {
      EXPECT_TRUE(w->Nav().StatusText().startsWith(c.beside + " could not be written: "));
      continue;
    }
    EXPECT_EQ(ReadWhole(c.chosen), c.expected) << c.item;
    EXPECT_EQ(w->Nav().StatusText(), c.chosen + " has been written");
  }
  EXPECT_TRUE(w.messages->shown.empty());
  EXPECT_EQ(QDir(folder.Path("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList({"a.csv", "a.tlm"}));
}

// "Write CSV As…", "Write TLM As…" and "Export Table…" write where the save
// dialog says; the table holds what the core writer gives for the store.
TEST(Exports, AsCommandsAndTheTableGoWhereTheUserSays) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("day1.kss", 40)})));
  ASSERT_TRUE(QDir().mkpath(folder.Path("out")));
  w->Nav().SetPosition(9);
  std::ostringstream table;
  WriteTable(table, w->Store(), w->RecordCount());
  struct Case {
    const char* item;
    QString chosen;
    QByteArray expected;
    QString suggested;
  };
  const Case cases[] = {
      {"WriteCSVAs", folder.Path("out/all.csv"), CsvOf(w->Store()), folder.Path("day1.csv")},
      {"WriteTLMAs", folder.Path("out/nine.tlm"), TlmOf(RecordTexts(w->Store().At(9), '.')), folder.Path("day1.tlm")},
      {"ExportTable", folder.Path("out/table.csv"), QByteArray::fromStdString(table.str()),
       folder.Path("day1_table.csv")},
      {"ExportTable", {}, {}, folder.Path("day1_table.csv")},  // cancelled: nothing written, nothing told
  };
  for (const Case& c : cases) {
    w.dialog->saveSuggested.clear();
    w->Nav().SetStatus("earlier");
    if (!c.chosen.isEmpty()) w.dialog->savePaths.push_back(c.chosen);
    ASSERT_TRUE(ExportAndWait(*w, [&] { w->findChild<QAction*>(c.item)->trigger(); }));
    EXPECT_EQ(w.dialog->saveSuggested, std::vector<QString>({c.suggested})) << c.item;
    if (c.chosen.isEmpty()) {
      EXPECT_EQ(w->Nav().StatusText(), "earlier");
      continue;
    }
    EXPECT_EQ(ReadWhole(c.chosen), c.expected) << c.item;
    EXPECT_EQ(w->Nav().StatusText(), c.chosen + " has been written");
  }
  EXPECT_EQ(QDir(folder.Path("out")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"all.csv", "nine.tlm", "table.csv"}));
  EXPECT_EQ(QDir(folder.Path(".")).entryList(QDir::Files | QDir::Hidden), QStringList({"day1.kss"}));
  EXPECT_TRUE(w.messages->shown.empty());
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
