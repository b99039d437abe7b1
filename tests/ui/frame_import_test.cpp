// The window opens frame exports by their content and tells what was not in
// the form; "Merge Duplicate Frames" is remembered in conf.ini.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include "inspection/frame_bytes_window.h"
#include "inspection/frame_inspection.h"
#include "window/navigator.h"
#include "station_formats.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Starts from a conf.ini with a lowercase, spaced key and a CRLF line ending. The inner scope
// destroys the window before the file is read back, so anything the window writes up to its
// destruction is part of the check.
TEST(FrameImport, MergeChoiceIsRememberedInConfIni) {
  QTemporaryDir program;
  const QString conf = program.filePath("conf.ini");
  WriteAll(conf, "SCREENSHOT = NO\r\nmerge_duplicates = no\r\n");
  {
    TestWindow w = MakeWindow(program.path());
    QAction* merge = w->findChild<QAction*>("MenuFileMergeDuplicates");
    ASSERT_NE(merge, nullptr);
    EXPECT_TRUE(merge->isCheckable());
    // The lowercase key with spaces around "=" and the value "no" is still read as off.
    EXPECT_FALSE(w->MergesDuplicates());
    merge->trigger();
    EXPECT_TRUE(w->MergesDuplicates());
  }
  // The unrelated SCREENSHOT line is kept byte for byte, CRLF included. The merge line is
  // rewritten with the key in capitals, no spaces and the file's CRLF ending.
  EXPECT_EQ(ReadAll(conf), "SCREENSHOT = NO\r\nMERGE_DUPLICATES=YES\r\n");
  // A new window on the same folder reads the remembered YES back.
  TestWindow again = MakeWindow(program.path());
  EXPECT_TRUE(again->MergesDuplicates());

  QTemporaryDir blocked;  // conf.ini is a folder there: the status line says why nothing was remembered
  // A folder named conf.ini makes writing the file fail, so the failure path can be checked
  // without changing permissions.
  ASSERT_TRUE(QDir(blocked.path()).mkdir("conf.ini"));
  TestWindow locked = MakeWindow(blocked.path());
  locked->findChild<QAction*>("MenuFileMergeDuplicates")->trigger();
  // Only the prefix up to ": " is compared, because the text after it is the system's error
  // message and varies.
  EXPECT_TRUE(locked->Nav().StatusText().startsWith("Merge Duplicate Frames is not remembered: cannot write " +
                                                     blocked.filePath("conf.ini") + ": "))
      << locked->Nav().StatusText().toStdString();
}

// A user with a conf.ini of their own gets the choice there: beside the
// program it would lose against the user's file.
TEST(FrameImport, MergeChoiceGoesToTheUsersConfIniWhenThereIsOne) {
  QTemporaryDir program, config;
  // Pointing XDG_CONFIG_HOME at the second temporary folder makes corvane/conf.ini under it the
  // user's file.
  const ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
  ASSERT_TRUE(QDir().mkpath(config.filePath("corvane")));
  const QString user = config.filePath("corvane/conf.ini");
  WriteAll(user, "MERGE_DUPLICATES = NO\n");
  {
    TestWindow w = MakeWindow(program.path());
    w->findChild<QAction*>("MenuFileMergeDuplicates")->trigger();
  }
  // The user's file keeps its LF ending and gets the same canonical "KEY=YES" form as the file
  // beside the program.
  EXPECT_EQ(ReadAll(user), "MERGE_DUPLICATES=YES\n");
  // No conf.ini is created beside the program while a user file exists.
  EXPECT_FALSE(QFile::exists(program.filePath("conf.ini")));
  // The choice is read back from the user's file alone, since the program folder has none.
  EXPECT_TRUE(MakeWindow(program.path())->MergesDuplicates());
}

TEST(FrameImport, DroppedExportIsDecodedAndItsRejectedLinesAndMergesShown) {
  QTemporaryDir program;
  TestWindow w = MakeWindow(program.path());
  w->findChild<QAction*>("MenuFileMergeDuplicates")->trigger();
  LogFolder folder;
  // Generated export text whose copies from the second station are merged into six records, as the
  // check after the drop expects.
  const std::vector<std::uint8_t> text = logsynth::GenerateForm({6, 0, 1}, logsynth::OutputForm::ExportText);
  QByteArray bytes(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
  const qsizetype lines = bytes.count('\n');
  // "ABC" has three hex digits, an odd count, so this line is rejected and the rest of the export
  // still decodes.
  bytes += "2024-03-10 09:53:03|ABC\n";
  const QString path = folder.Path("frames.dat");  // the name does not matter
  WriteAll(path, bytes);

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  // The drag-enter event must be accepted before the drop, as in a real drag.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.window.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  ASSERT_TRUE(DecodeAndWait(*w, [&] { QApplication::sendEvent(w.window.get(), &drop); }));
  EXPECT_EQ(w->RecordCount(), 6) << "the second station's copies are merged";
  const QString status = w->Nav().StatusText();
  // The status line starts with the file, the count of rejected entries and the first one's line
  // and reason. Further parts follow the "; " and the line ends with the merge count.
  EXPECT_TRUE(status.startsWith(QStringLiteral("%1: 1 entry not in the form (line %2: an odd number of hex digits); ")
                                    .arg(path)
                                    .arg(lines + 1)))
      << status.toStdString();
  EXPECT_TRUE(status.endsWith(" duplicate frames merged")) << status.toStdString();
  // The first line of the time stamp text stays 27 characters long, the same length as for a
  // pointing record.
  EXPECT_EQ(w->Nav().TimeStampText().section('\n', 0, 0).size(), 27) << "as for a pointing record";
}

// The stations that heard the shown record: under its time stamp and in
// Frame Bytes, both of a merged pair, the record's own first; a KISS log
// names none.
TEST(FrameImport, StationsThatHeardTheShownRecordAreNamed) {
  QTemporaryDir program;
  TestWindow w = MakeWindow(program.path());
  w->findChild<QAction*>("MenuFileMergeDuplicates")->trigger();
  // The SatNOGS demo file is found beside the KISS demo log, in the folder of CORVANE_DEMO_LOG.
  const QString demo = QFileInfo(QStringLiteral(CORVANE_DEMO_LOG)).dir().filePath("demo-satnogs.txt");
  ASSERT_TRUE(OpenAndWait(w, Chosen({demo})));
  ASSERT_GT(w->RecordCount(), 0);
  // The two stations in the demo file. A merged pair names both of them, and the shown record's
  // own station comes first.
  const QString first = "QA2G-JO62qm", second = "Station_22-KO04hr";
  int pairs = 0, singles = 0;
  // Positions are 1-based and run up to RecordCount inclusive.
  for (std::int64_t n = 1; n <= w->RecordCount(); ++n) {
    w->Nav().SetPosition(static_cast<int>(n));
    const QStringList lines = w->Nav().TimeStampText().split('\n');
    ASSERT_EQ(lines.size(), 2) << n;
    EXPECT_EQ(lines[0], QString::fromStdString(std::string(w->Store().At(n).Utc())).left(27));
    const QString own = QString::fromStdString(w->Store().At(n).Station());
    // Two origins mark a merged pair, and one marks a single record.
    const bool pair = w->Store().Origins(n).size() == 2;
    (pair ? pairs : singles) += 1;
    const QString heardBy = pair ? "heard by " + own + ", " + (own == first ? second : first) : "heard by " + own;
    EXPECT_EQ(lines[1], heardBy) << n;
    // Frame Bytes is opened only for the first pair, and its title ends with the same "heard by"
    // line.
    if (pair && pairs == 1) {
      FrameBytesWindow& bytes = w->Inspection().ShowFrameBytes();
      EXPECT_TRUE(bytes.TitleText().endsWith("\n" + heardBy)) << bytes.TitleText().toStdString();
    }
  }
  // Both kinds must occur, so that both branches of the expected text were checked.
  EXPECT_GT(pairs, 0);
  EXPECT_GT(singles, 0);

  // Opening the KISS log replaces the records, and its time stamp is a single 27-character line
  // with no station line.
  ASSERT_TRUE(OpenAndWait(w, Chosen({QStringLiteral(CORVANE_DEMO_LOG)})));
  EXPECT_EQ(w->Nav().TimeStampText().size(), 27) << "a KISS log names no station";
  EXPECT_FALSE(w->Inspection().ShowFrameBytes().TitleText().contains("heard by"));
}

}  // namespace
}  // namespace corvane::ui::test
