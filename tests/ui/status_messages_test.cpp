// What the window tells: every note, warning and error in View > Messages,
// warnings and errors held in the status line in a readable colour until
// the user acts, long texts elided in the middle, bad limits.ini lines as
// warnings, and the status line following the shown record after a jump.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "limits/limits_commands.h"
#include "messages/message_log.h"
#include "ui_fixture.h"
#include "window/navigator.h"
#include "window/channel_grid.h"

namespace corvane::ui::test {
namespace {

void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

double Luminance(const QColor& colour) {
  auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::pair<StatusKind, QString>> Logged(const MainWindow& window) {
  std::vector<std::pair<StatusKind, QString>> logged;
  for (const MessageLog::Entry& entry : window.Messages().Entries()) logged.emplace_back(entry.kind, entry.text);
  return logged;
}

TEST(StatusMessages, TheLogKeepsMessagesAndAnAlertHoldsTheLineUntilTheUserActs) {
  QTemporaryDir program;
  TestWindow w = MakeWindow(program.path());
  Navigator& nav = w->Nav();
  nav.SetStatus("a.kss   (5 %)", StatusKind::Progress);
  nav.SetStatus("a.kss: 10 records", StatusKind::Note);
  nav.SetStatus("b.kss: No such file or directory", StatusKind::Error);
  nav.SetStatus("c.kss   (7 %)", StatusKind::Progress);
  nav.SetStatus("c.kss: 3 records", StatusKind::Note);

  // Routine text waits behind the error, in the log already.
  EXPECT_EQ(nav.StatusText(), "b.kss: No such file or directory");
  EXPECT_EQ(nav.StatusKindShown(), StatusKind::Error);
  using Kinds = std::vector<std::pair<StatusKind, QString>>;
  EXPECT_EQ(Logged(*w), (Kinds{{StatusKind::Note, "a.kss: 10 records"},
                              {StatusKind::Error, "b.kss: No such file or directory"},
                              {StatusKind::Note, "c.kss: 3 records"}}));
  const auto* line = w->findChild<QLineEdit*>("Text4");
  ASSERT_NE(line, nullptr);
  ASSERT_FALSE(line->actions().isEmpty());
  EXPECT_TRUE(line->actions().front()->isVisible());  // the error's icon

  // A key of the user lets the latest routine text in, grey and without icon.
  QTest::keyClick(&w->Grid(), Qt::Key_Shift);
  EXPECT_EQ(nav.StatusText(), "c.kss: 3 records");
  EXPECT_EQ(nav.StatusColour(), QColor(128, 128, 128));
  EXPECT_FALSE(line->actions().front()->isVisible());

  // A later warning replaces a shown warning at once.
  nav.SetStatus("first warning", StatusKind::Warning);
  nav.SetStatus("second warning", StatusKind::Warning);
  EXPECT_EQ(nav.StatusText(), "second warning");

  // Copy gives every message as "time<TAB>severity<TAB>text" lines.
  w->findChild<QAction*>("MenuMessages")->trigger();
  EXPECT_TRUE(w->Messages().isVisible());
  w->Messages().Copy();
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[1].endsWith("\terror\tb.kss: No such file or directory")) << lines[1].toStdString();
  EXPECT_EQ(lines[4].section('\t', 0, 0).size(), 19);  // yyyy-MM-dd HH:mm:ss
}

TEST(StatusMessages, AlertsReadWellAndLongTextsKeepTheirStartAndEnd) {
  QTemporaryDir program;
  TestWindow w = MakeWindow(program.path());
  Navigator& nav = w->Nav();
  for (StatusKind kind : {StatusKind::Warning, StatusKind::Error}) {
    nav.SetStatus("x", kind);
    EXPECT_GE(Contrast(nav.StatusColour(), kWindowGrey), 4.5) << KindName(kind).toStdString();
    nav.NoteUserAction();
  }
  const QString path = "/home/station/passes/" + QString(200, 'p') + "/orbit_4711.csv";
  const QString text = path + " could not be written: Permission denied";
  nav.SetStatus(text, StatusKind::Error);
  EXPECT_EQ(nav.StatusText(), text);
  const QString shown = nav.StatusDisplayText();
  EXPECT_LT(shown.size(), text.size());
  EXPECT_TRUE(shown.startsWith("/home/station/")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("Permission denied")) << shown.toStdString();
  EXPECT_EQ(w->findChild<QLineEdit*>("Text4")->toolTip(), text);
}

TEST(StatusMessages, BadLimitsLinesAreWarningsOfTheirOwn) {
  QTemporaryDir program;
  WriteFile(program.filePath("limits.ini"), "Batt0 Volt=1;2\nSP1 Temp=;;;17.5\nNo Such Channel=1;2;3;4\n");
  TestWindow w = MakeWindow(program.path());
  int warnings = 0;
  for (const auto& [kind, text] : Logged(*w)) {
    if (kind != StatusKind::Warning) continue;
    ++warnings;
    EXPECT_TRUE(text.startsWith(program.filePath("limits.ini") + ":")) << text.toStdString();
  }
  EXPECT_EQ(warnings, 2);
  // A log named at start is no action of the user's: its counts wait
  // behind the warning, which the user has not seen yet.
  ASSERT_TRUE(DecodeAndWait(*w, [&] { w->OpenFilesNamedAtStart({CORVANE_DEMO_LOG}); }));
  EXPECT_EQ(w->RecordCount(), 300);
  EXPECT_EQ(w->Nav().StatusKindShown(), StatusKind::Warning);
  EXPECT_TRUE(w->Nav().StatusText().contains(":1: Batt0 Volt")) << w->Nav().StatusText().toStdString();
  // A menu item, here as its shortcut F3 would choose it, is the user's
  // action: the warning gives way.
  w->findChild<QAction*>("MenuNextAnomaly")->trigger();
  EXPECT_NE(w->Nav().StatusKindShown(), StatusKind::Warning) << w->Nav().StatusText().toStdString();
}

TEST(StatusMessages, AfterAJumpTheStatusLineDescribesEveryShownRecord) {
  QTemporaryDir program;
  WriteFile(program.filePath("limits.ini"), "Batt0 Volt=3.875;3.885;4.1405;4.142\n");
  TestWindow w = MakeWindow(program.path());
  ASSERT_TRUE(OpenAndWait(w, Chosen({CORVANE_DEMO_LOG})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->Limits().Index().Checked() == w->RecordCount(); }, 10000));
  w->Nav().SetPosition(static_cast<int>(w->RecordCount()));
  w->Limits().PreviousAnomaly();
  const int found = w->Nav().Position();
  ASSERT_TRUE(w->Nav().StatusText().startsWith(QStringLiteral("Record %1: ").arg(found)));

  for (int position : {1, 113, found}) {
    w->Nav().SetPosition(position);
    EXPECT_TRUE(w->Nav().StatusText().startsWith(QStringLiteral("Record %1: ").arg(position)))
        << position << " " << w->Nav().StatusText().toStdString();
  }
  // Another message takes the line: moving on leaves it.
  w->Nav().SetStatus("something else");
  w->Nav().SetPosition(2);
  EXPECT_EQ(w->Nav().StatusText(), "something else");
}

}  // namespace
}  // namespace corvane::ui::test
