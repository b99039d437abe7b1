// The window as the user meets it: before any Open, after an Open of the
// demo log, selections, "B", the about box and the locale's separator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSet>
#include <QLineEdit>
#include <QMenuBar>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScrollBar>
#include <qcustomplot.h>

#include "input_feed.h"
#include "window/channel_grid.h"
#include "chart/chart_panel.h"
#include "log_decoder.h"
#include "window/navigator.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

// Collects each action's text in menu order; a separator action has no text, which is why the
// expected menu lists below hold "" between groups of items.
QStringList Captions(const QList<QAction*>& actions) {
  QStringList captions;
  for (const QAction* action : actions) captions << action->text();
  return captions;
}

TEST(MainWindow, BeforeTheFirstOpen) {
  TestWindow w = MakeWindow();
  EXPECT_EQ(w->windowTitle(), "CORVANE Telemetry Decoder (ORVELL)");
  // The central widget's size and grey background (240, 240, 240) are checked before any log is
  // decoded; the later tests show that the value boxes turn white once there is a record.
  EXPECT_EQ(w->centralWidget()->size(), QSize(903, 722));
  EXPECT_EQ(w->centralWidget()->palette().color(QPalette::Window), QColor(240, 240, 240));
  // A minimum height below the maximum height means the window can be resized; together with the
  // maximize hint, this shows that the window is not fixed-size.
  EXPECT_LT(w->minimumSize().height(), w->maximumSize().height()) << "the user can resize the window";
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  // The icon is drawn from the SVG the library carries: its middle is opaque.
  const QImage icon = w->windowIcon().pixmap(48, 48).toImage();
  // The middle pixel of the 48×48 pixmap is (24, 24); an alpha of 255 there shows that the icon
  // was drawn, not left transparent.
  EXPECT_EQ(qAlpha(icon.pixel(24, 24)), 255);

  // Every menu and item has an access key; Open, Go to Record and Exit keys.
  EXPECT_EQ(Captions(w->menuBar()->actions()), QStringList({"&File", "&TLM File", "&View", "&Info"}));
  const QMenu* file = w->findChild<QMenu*>("MnuFile");
  EXPECT_EQ(Captions(file->actions()),
            QStringList({"&Open…", "&Go to Record…", "&Merge Duplicate Frames", "&Connect to TNC…", "&Follow Log…",
                         "&Disconnect", "", "Fetch from &SatNOGS DB…", "Forwa&rd to SatNOGS DB", "Send to &InfluxDB", "",
                         "E&xit"}));
  // The first item is Open, the second is Go to Record, and the last is Exit, so the shortcut
  // checks follow the order of the caption list above.
  EXPECT_EQ(file->actions()[0]->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(file->actions()[1]->shortcut(), QKeySequence("Ctrl+G"));
  EXPECT_EQ(file->actions().back()->shortcut(), QKeySequence("Ctrl+Q"));
  const QMenu* tlm = w->findChild<QMenu*>("MnuSettings");
  EXPECT_EQ(Captions(tlm->actions()), QStringList({"Write &CSV File", "Write CSV &As…", "Write &TLM File",
                                                   "Write TLM A&s…", "", "&Export Table…"}));
  // The TLM menu stays disabled until a decode has given at least one record, as the open command
  // tests also require.
  EXPECT_FALSE(tlm->menuAction()->isEnabled());
  // No two items of a menu share an access key: the key would only move between them.
  for (const QMenu* menu : w->findChildren<QMenu*>()) {
    QSet<QChar> keys;
    for (const QAction* action : menu->actions()) {
      const QString text = action->text();
      const qsizetype ampersand = text.indexOf('&');
      // An item without '&', or whose '&' is its last character, has no access key and is skipped;
      // for "E&xit", ampersand is 1 and the key is 'x'.
      if (ampersand < 0 || ampersand + 1 >= text.size()) continue;
      // Keys are compared in lower case, so "&Open" and "&open" in one menu count as the same key.
      const QChar key = text[ampersand + 1].toLower();
      EXPECT_FALSE(keys.contains(key)) << menu->title().toStdString() << ": " << text.toStdString();
      keys.insert(key);
    }
  }

  // Only the slots that ChannelGrid::HasRow reports have value boxes and selectors; the others are
  // skipped rather than read.
  for (int index = 0; index < kChannelSlots; ++index) {
    if (!ChannelGrid::HasRow(index)) continue;
    EXPECT_TRUE(w->Grid().ValueText(index).isEmpty()) << index;
    EXPECT_EQ(w->Grid().ValueBackground(index), QColor(240, 240, 240)) << index;
    EXPECT_FALSE(w->Grid().SelectorChecked(index)) << index;
  }
  // Names and units are there from the start, also in rows outside the window.
  EXPECT_EQ(w->Texts()[33].name, "Batt0 Volt");
  EXPECT_EQ(w->Texts()[18].name, "threeV_plPwrCurr");
  EXPECT_EQ(w->Texts()[100].name, "Az");
  EXPECT_EQ(w->Texts()[102].unit, "%");
  // Channel 80 has an empty name; the test expects that slot to be blank rather than missing.
  EXPECT_EQ(w->Texts()[80].name, "");

  EXPECT_TRUE(w->Chart().Caption().isEmpty());
  EXPECT_TRUE(w->Chart().BarsChecked());
  EXPECT_FALSE(w->Nav().NavigationEnabled());
  // Before any record exists, the position is already 1 even though navigation is disabled and the
  // counter is empty.
  EXPECT_EQ(w->Nav().Position(), 1);
  EXPECT_TRUE(w->Nav().CounterText().isEmpty());
  EXPECT_TRUE(w->Nav().StatusText().isEmpty());
  EXPECT_TRUE(w->CurrentFile().isEmpty());
  EXPECT_EQ(w->SelectedChannel(), 0);
}

TEST(MainWindow, OpenOfTheDemoLog) {
  TestWindow w = MakeWindow();
  const QString demo = CORVANE_DEMO_LOG;
  ASSERT_TRUE(OpenAndWait(w, Chosen({demo})));

  const std::int64_t n = w->RecordCount();
  ASSERT_GT(n, 40);
  // Before any navigation, the counter reads "#1 / n", for example "#1 / 57" for a log of 57
  // records.
  EXPECT_EQ(w->Nav().CounterText(), QStringLiteral("#1 / %1").arg(n));
  EXPECT_TRUE(w->Nav().NavigationEnabled());
  EXPECT_EQ(w->Selection(), QStringList({demo}));
  EXPECT_EQ(w->CurrentFile(), demo);
  // The status line says what the decode gave.
  Records again;
  // The demo log is decoded a second time into a fresh Records store, so the expected
  // rejected-frame count comes from the decoder itself and not from the window.
  const FileSummary summary = DecodeFile(LogDecoder(again), demo.toStdString());
  // More than one rejection makes the status line use a real, non-zero, plural count, so the check
  // below cannot pass on a default of zero.
  ASSERT_GT(summary.rejectedFrames, 1u);
  EXPECT_EQ(w->Nav().StatusText(), QStringLiteral("%1: %2 records, %3 rejected frames").arg(demo).arg(n).arg(summary.rejectedFrames));

  // Record 1 in every value box, those outside the window included.
  for (int index = 0; index < kChannelSlots; ++index) {
    if (ChannelGrid::HasRow(index)) {
      EXPECT_EQ(w->Grid().ValueText(index), ExpectedValue(*w, 1, index)) << index;
    }
  }
  const TelemetryRecord first = w->Store().At(1);
  // Only the first 27 characters of the record's UTC text are shown in the time-stamp field.
  EXPECT_EQ(w->Nav().TimeStampText().toStdString(), first.Utc().substr(0, 27));
  EXPECT_EQ(w->Nav().LinkSummaryText().toStdString(), first.LinkSummary());
  // After an Open, the newest line of the hex log is the dump of the shown record, record 1.
  EXPECT_EQ(w->HexLogLines().Lines().back(), first.HexDump());
  EXPECT_FALSE(w->AddressPair().isEmpty());

  // Channel 33 selected and charted over all records.
  EXPECT_EQ(w->SelectedChannel(), 33);
  EXPECT_EQ(w->Chart().Caption(), "Batt0 Volt (V)");
  EXPECT_TRUE(w->Grid().SelectorChecked(33));
  // After an Open, the selected channel's box turns light yellow and the others turn white,
  // replacing the grey they had before any record.
  EXPECT_EQ(w->Grid().ValueBackground(33), QColor(255, 255, 192));
  EXPECT_EQ(w->Grid().ValueBackground(34), QColor(255, 255, 255));
  EXPECT_EQ(w->Chart().CategoryCount(), n);
  // With Bars checked by default, the first plottable must be a QCPBars; a line chart would make
  // the cast give null.
  const auto* bars = qobject_cast<QCPBars*>(w->Chart().Plot()->plottable(0));
  ASSERT_NE(bars, nullptr);
  ASSERT_EQ(bars->data()->size(), n);
  // Checks the first, middle and last bars. Keys are 1-based record numbers stored at index i−1;
  // for n = 50, i = 1, 25, 50 reads indices 0, 24, 49.
  for (const std::int64_t i : {std::int64_t{1}, n / 2, n}) {
    EXPECT_EQ(bars->data()->at(static_cast<int>(i - 1))->key, static_cast<double>(i));
    EXPECT_EQ(bars->data()->at(static_cast<int>(i - 1))->value, w->Store().At(i).Values()[33]) << i;
  }

  EXPECT_FALSE(w->Decoding());
  EXPECT_TRUE(w->findChild<QAction*>("MenuFileOpen")->isEnabled());
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

TEST(MainWindow, SelectionsRecolourAndRecaption) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("a.kss", 12)})));

  // Channel 50 is selected first, so the click below must move both the highlight and the check
  // mark away from it.
  w->SelectChannel(50);
  // Clicking the radio button named Option1_20 goes through the same signal path as a mouse click,
  // not through SelectChannel.
  w->findChild<QRadioButton*>("Option1_20")->click();  // as the user would
  EXPECT_EQ(w->SelectedChannel(), 20);
  EXPECT_EQ(w->Chart().Caption(), "SP2 Temp (C)");
  EXPECT_EQ(w->Grid().ValueBackground(20), QColor(255, 255, 192));
  EXPECT_EQ(w->Grid().ValueBackground(50), QColor(255, 255, 255));
  // Exactly one selector, channel 20's, may be checked after the click.
  for (int index = 0; index < kChannelSlots; ++index)
    EXPECT_EQ(w->Grid().SelectorChecked(index), index == 20) << index;

  const struct {
    int channel;
    const char* caption;
  } cases[] = {{1, "UserTime"}, {33, "Batt0 Volt (V)"}, {77, "Panel Switch"}, {102, "Illum (%)"}};
  for (const auto& c : cases) {
    w->SelectChannel(c.channel);
    EXPECT_EQ(w->Chart().Caption(), c.caption);
    EXPECT_EQ(w->Grid().ValueBackground(c.channel), QColor(255, 255, 192));
    // Each caption change redraws the chart over all 12 records of the log.
    EXPECT_EQ(w->Chart().CategoryCount(), 12);
  }
  // Channel 102's row lies outside the window: no visible selector stays selected.
  for (const QRadioButton* selector : w->findChildren<QRadioButton*>()) EXPECT_FALSE(selector->isChecked());
}

TEST(MainWindow, BarsSwitchRedrawsTheSameChannel) {
  TestWindow w = MakeWindow();
  QCheckBox* bars = w->findChild<QCheckBox*>("Check1");
  // Toggling before any Open must still redraw without a record and give zero categories.
  bars->click();  // before any Open: a chart of no category
  EXPECT_EQ(w->Chart().CategoryCount(), 0);
  // The second click puts Bars back on, so the toggle after the Open starts from the default bars
  // chart.
  bars->click();

  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("a.kss", 25)})));
  w->SelectChannel(62);
  bars->click();
  EXPECT_FALSE(w->Chart().ShowsBars());
  // StyleValue is 100 with bars off and 1 with bars on; the chart keeps the selected channel and
  // all 25 categories across the switch.
  EXPECT_EQ(w->Chart().StyleValue(), 100.0f);
  EXPECT_EQ(w->Chart().CategoryCount(), 25);
  EXPECT_EQ(w->Chart().Caption(), "Mag #1 X (mG)");
  bars->click();
  EXPECT_TRUE(w->Chart().ShowsBars());
  EXPECT_EQ(w->Chart().StyleValue(), 1.0f);
}

TEST(MainWindow, OneAboutBoxAtATime) {
  TestWindow w = MakeWindow();
  w->show();
  w->findChild<QAction*>("MnuInfo")->trigger();
  // The second trigger must reuse the open box, which the count of one AboutBox child below
  // confirms.
  w->findChild<QAction*>("MnuInfo")->trigger();
  ASSERT_EQ(w->findChildren<AboutBox*>().size(), 1);
  AboutBox* about = w->About();
  EXPECT_EQ(about->VersionText(), "Version 0.2    (10 June 2015)");
  EXPECT_FALSE(about->isModal());
  EXPECT_TRUE(about->isVisible());

  QSignalSpy destroyed(about, &QObject::destroyed);
  about->close();
  // Posted deferred deletions are flushed here, so the closed box is destroyed now and the spy can
  // count its destroyed signal.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(destroyed.count(), 1);
  // The window drops its pointer once the box is destroyed, so ShowAbout creates a new box instead
  // of using a dead one.
  EXPECT_EQ(w->About(), nullptr);
  w->ShowAbout();
  EXPECT_NE(w->About(), nullptr);
  EXPECT_EQ(w->findChildren<AboutBox*>().size(), 1);
}

// The about box names the program's version; Open offers every readable
// form at first; changing Merge Duplicate Frames offers to decode again.
TEST(MainWindow, VersionOpenFiltersAndMergeOffersToDecodeAgain) {
  // The version must be three dot-separated numbers, such as "Program version 1.4.0", with nothing
  // before or after.
  EXPECT_TRUE(QRegularExpression("^Program version \\d+\\.\\d+\\.\\d+$").match(ProgramVersionText()).hasMatch())
      << ProgramVersionText().toStdString();
  AboutBox box;
  bool named = false;
  // One label of the box must show exactly the version text; any label matching sets named and
  // keeps it true.
  for (const QLabel* label : box.findChildren<QLabel*>()) named = named || label->text() == ProgramVersionText();
  EXPECT_TRUE(named);
  // Qt file filters are separated by ";;"; the combined readable filter must come first and "All
  // Files" last.
  const QStringList filters = LogFileFilter().split(";;");
  ASSERT_GE(filters.size(), 4);
  EXPECT_EQ(filters.front(), "Readable Logs (*.kss *.txt *.json)");
  EXPECT_TRUE(filters.contains("KISS Logs (*.kss)"));
  EXPECT_EQ(filters.back(), "All Files (*)");

  QTemporaryDir program;
  TestWindow w = MakeWindow(program.path());
  QAction* merge = w->findChild<QAction*>("MenuFileMergeDuplicates");
  // With no log open, Merge Duplicate Frames asks nothing, because there is nothing to decode
  // again.
  merge->trigger();  // nothing open: nothing asked
  EXPECT_TRUE(w.messages->asked.empty());
  ASSERT_TRUE(OpenAndWait(w, Chosen({CORVANE_DEMO_LOG})));
  const std::int64_t records = w->RecordCount();
  w.messages->answer = true;
  // The spy is made before the trigger, so a decode that finishes quickly is still counted.
  QSignalSpy decoded(w.window.get(), &MainWindow::DecodeFinished);
  merge->trigger();
  EXPECT_TRUE(w->Decoding());
  ASSERT_TRUE(decoded.wait(30000));
  ASSERT_EQ(w.messages->asked.size(), 1u);
  // Each trigger flips the merge setting; here it is off after the first trigger and on after the
  // second. Only the "yes" answer starts a new decode.
  EXPECT_FALSE(w->MergesDuplicates());
  // Decoding again without merging gives the same count only because the demo log holds no
  // duplicate frame.
  EXPECT_EQ(w->RecordCount(), records);  // the demo log holds no duplicate
  w.messages->answer = false;
  merge->trigger();
  EXPECT_EQ(w.messages->asked.size(), 2u);
  EXPECT_FALSE(w->Decoding());
  EXPECT_TRUE(w->MergesDuplicates());
}

TEST(MainWindow, ValuesUseTheLocalesDecimalSeparator) {
  // The window is built while German is the default locale. Restoring C at once keeps other tests
  // unaffected, and the comma expected below requires the grid to use the locale that was in force
  // when the window was made.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TestWindow w = MakeWindow();
  QLocale::setDefault(QLocale::c());
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("a.kss", 3)})));
  const QString volts = w->Grid().ValueText(33);
  // The expected text is the C-locale value with '.' replaced by ','; for example, "7.42" becomes
  // "7,42".
  EXPECT_EQ(volts, ExpectedValue(*w, 1, 33).replace('.', ','));
  EXPECT_TRUE(volts.contains(',')) << volts.toStdString();
}

TEST(MainWindow, HexLogKeepsTheNewestThousandLines) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("a.kss", 1200)})));
  const auto& lines = w->HexLogLines().Lines();
  // The log holds 1200 frames, but the hex log keeps only the newest 1000 lines.
  ASSERT_EQ(lines.size(), 1000u);
  // The decoder's line of the last frame, then the shown record's.
  EXPECT_EQ(lines[998], w->Store().At(1200).HexDump());
  EXPECT_EQ(lines[999], w->Store().At(1).HexDump());
}

TEST(MainWindow, DroppedLogsAreDecodedLikeAnOpen) {
  TestWindow w = MakeWindow();
  LogFolder folder;
  const QString log = folder.WriteLog("dropped.kss", 4);
  QMimeData mime;
  // The dropped text file was never written, so only the .kss log may end up in the selection.
  mime.setUrls({QUrl::fromLocalFile(log), QUrl::fromLocalFile(folder.Path("notes.txt"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.window.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  ASSERT_TRUE(DecodeAndWait(*w, [&] { QApplication::sendEvent(w.window.get(), &drop); }));
  EXPECT_EQ(w->Selection(), QStringList({log}));
  // The counter "#1 / 4" shows that the drop decoded the four records as an Open would.
  EXPECT_EQ(w->Nav().CounterText(), "#1 / 4");
}

}  // namespace
}  // namespace corvane::ui::test
