// Limits in the window: value boxes coloured for values out of limits, the
// jump to the next and the previous anomaly with F3 and Shift+F3, and
// limits.ini made by "Edit Limits…" and read again when it is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "window/channel_grid.h"
#include "chart/chart_panel.h"
#include "limit_scan.h"
#include "limits/limits_commands.h"
#include "window/navigator.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

constexpr int kBatt0Volt = 33;

void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// Waits until the window's anomaly index has looked at every record.
bool WaitForIndex(MainWindow& window) {
  return QTest::qWaitFor([&] { return window.Limits().Index().Checked() == window.RecordCount(); }, 10000);
}

QColor ExpectedColour(const MainWindow& window, std::int64_t position, int channel) {
  const double value = window.Store().At(position).Values()[static_cast<std::size_t>(channel)];
  switch (CheckValue(window.Limits().Limits().Of(channel), value).level) {
    case LimitLevel::Red: return kLimitRedColour;
    case LimitLevel::Yellow: return kLimitYellowColour;
    case LimitLevel::Within: break;
  }
  return kValueColour;  // the selection is framed instead while limits are set
}

TEST(LimitsWindow, ValueBoxesAreColouredAndF3JumpsBetweenAnomalies) {
  QTemporaryDir program;
  // Batt0 Volt on the demo log: 3.87 to 3.98 V in the first two passes,
  // 4.135 to 4.143 V in the third: red and yellow records among others.
  WriteFile(program.filePath("limits.ini"), "Batt0 Volt=3.875;3.885;4.1405;4.142\nSP1 Temp=;;;17.5\n");
  TestWindow w = MakeWindow(program.path());
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
  ASSERT_TRUE(OpenAndWait(w, Chosen({CORVANE_DEMO_LOG})));
  ASSERT_TRUE(WaitForIndex(*w));
  const std::vector<std::int64_t> anomalies =
      FindAnomalousRecords(w->Store(), w->Limits().Limits(), 1, w->RecordCount());
  ASSERT_GE(anomalies.size(), 3u);
  ASSERT_LT(anomalies.size(), static_cast<std::size_t>(w->RecordCount()));
  EXPECT_EQ(w->Limits().Index().Anomalies(), anomalies);

  w->Nav().SetPosition(1);
  const std::int64_t first = anomalies.front() > 1 ? anomalies.front() : anomalies[1];
  QTest::keyClick(w.window.get(), Qt::Key_F3);
  ASSERT_EQ(w->Nav().Position(), first);
  EXPECT_TRUE(w->Nav().StatusText().startsWith(QStringLiteral("Record %1: ").arg(first)))
      << w->Nav().StatusText().toStdString();
  for (const int channel : {kBatt0Volt, 19, 34})
    EXPECT_EQ(w->Grid().ValueBackground(channel), ExpectedColour(*w, first, channel)) << channel;

  // A red Batt0 Volt, the selected channel, after another anomaly: the box
  // is red and framed, and Shift+F3 goes back to that other anomaly.
  std::size_t k = 1;
  while (k < anomalies.size() && ExpectedColour(*w, anomalies[k], kBatt0Volt) != kLimitRedColour) ++k;
  ASSERT_LT(k, anomalies.size());
  w->Nav().SetPosition(static_cast<int>(anomalies[k - 1]));
  QTest::keyClick(w.window.get(), Qt::Key_F3);
  ASSERT_EQ(w->Nav().Position(), anomalies[k]);
  EXPECT_EQ(w->Grid().ValueBackground(kBatt0Volt), kLimitRedColour);
  EXPECT_TRUE(w->Grid().SelectionFramed());
  EXPECT_TRUE(w->Nav().StatusText().contains(QStringLiteral("Batt0 Volt")));
  EXPECT_TRUE(w->Nav().StatusText().contains(QRegularExpression("red (above 4.142|below 3.875)")))
      << w->Nav().StatusText().toStdString();
  QTest::keyClick(w.window.get(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(w->Nav().Position(), anomalies[k - 1]);

  // No wrap at either end: the position stays and the status line says so.
  w->Nav().SetPosition(static_cast<int>(anomalies.back()));
  QTest::keyClick(w.window.get(), Qt::Key_F3);
  EXPECT_EQ(w->Nav().Position(), anomalies.back());
  EXPECT_EQ(w->Nav().StatusText(), QStringLiteral("No anomaly after record %1").arg(anomalies.back()));
  w->Nav().SetPosition(static_cast<int>(anomalies.front()));
  QTest::keyClick(w.window.get(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(w->Nav().Position(), anomalies.front());
  EXPECT_EQ(w->Nav().StatusText(), QStringLiteral("No anomaly before record %1").arg(anomalies.front()));

  // Within limits the selected box is white and framed: no light yellow
  // that could pass for a yellow alarm.
  std::int64_t within = 1;
  while (std::binary_search(anomalies.begin(), anomalies.end(), within)) ++within;
  w->Nav().SetPosition(static_cast<int>(within));
  EXPECT_EQ(w->Grid().ValueBackground(kBatt0Volt), kValueColour);
  EXPECT_TRUE(w->Grid().SelectionFramed());
}

TEST(LimitsWindow, EditLimitsWritesTheDefaultsAndASavedFileIsReadAgain) {
  QTemporaryDir program;
  TestWindow w = MakeWindow(program.path());
  ASSERT_TRUE(OpenAndWait(w, Chosen({CORVANE_DEMO_LOG})));
  w->Nav().SetPosition(1);
  EXPECT_EQ(w->Grid().ValueBackground(kBatt0Volt), kSelectedValueColour);
  EXPECT_TRUE(std::isnan(w->Chart().LimitLines().Shown()[3]));

  QUrl opened;
  w->Limits().SetEditorOpener([&opened](const QUrl& url) {
    opened = url;
    return true;
  });
  w->findChild<QAction*>("MenuEditLimits")->trigger();
  const QString path = program.filePath("limits.ini");
  EXPECT_EQ(opened, QUrl::fromLocalFile(path));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("Batt0 Volt=3.3;3.5;4.2;4.25\n"));
  EXPECT_EQ(w->Chart().LimitLines().Shown()[3], 4.25);  // the charted Batt0 Volt

  // An editor that writes a new file and renames it over the old one, with a bad line.
  const double value = w->Store().At(1).Values()[kBatt0Volt];
  WriteFile(program.filePath("limits.new"),
            QStringLiteral("Batt0 Volt=;;;%1\nBatt0 Volt=1;2\n").arg(value - 0.01).toLatin1());
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(program.filePath("limits.new"), path));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->Grid().ValueBackground(kBatt0Volt) == kLimitRedColour; }, 5000));
  EXPECT_TRUE(std::isnan(w->Chart().LimitLines().Shown()[0]));
  EXPECT_TRUE(w->Nav().StatusText().contains(path + ":2: Batt0 Volt: needs four parts"))
      << w->Nav().StatusText().toStdString();
}

// A coloured box tells its exact value and the limit crossed; the chart's
// limit lines carry their values; while limits are set the selected box is
// bold and framed, and light yellow only without limits.
TEST(LimitsWindow, TooltipsAndLineLabelsGiveTheExactNumbers) {
  QTemporaryDir program;
  WriteFile(program.filePath("limits.ini"), "Batt0 Volt=3.875;3.885;4.1405;4.142\n");
  TestWindow w = MakeWindow(program.path());
  ASSERT_TRUE(OpenAndWait(w, Chosen({CORVANE_DEMO_LOG})));
  ASSERT_TRUE(WaitForIndex(*w));
  w->SelectChannel(kBatt0Volt);
  EXPECT_EQ(w->Chart().LimitLines().Labels(), (std::array<QString, 4>{"3.875", "3.885", "4.1405", "4.142"}));
  // Each pair lies a pixel or two apart: their labels stand on either side.
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
  w->Chart().Plot()->replot();
  const std::array<QRectF, 4> areas = w->Chart().LimitLines().LabelAreas();
  EXPECT_FALSE(areas[0].intersects(areas[1])) << "the low limits' labels";
  EXPECT_FALSE(areas[2].intersects(areas[3])) << "the high limits' labels";
  EXPECT_TRUE(w->Grid().SelectionBold());

  w->Nav().SetPosition(1);
  w->Limits().NextAnomaly();
  const std::int64_t shown = w->Nav().Position();
  const double value = w->Store().At(shown).Values()[kBatt0Volt];
  const QString tip = w->Grid().ValueToolTip(kBatt0Volt);
  EXPECT_TRUE(tip.contains(QLocale().toString(value, 'g', 15) + " V: ")) << tip.toStdString();
  EXPECT_TRUE(QRegularExpression("(red|yellow) (above|below) (3.875|3.885|4.1405|4.142)$").match(tip).hasMatch())
      << tip.toStdString();

  TestWindow plain = MakeWindow(QTemporaryDir().path());
  plain->SelectChannel(kBatt0Volt);
  EXPECT_FALSE(plain->Grid().SelectionBold());
  EXPECT_EQ(plain->Grid().ValueBackground(kBatt0Volt), kSelectedValueColour);
}

}  // namespace
}  // namespace corvane::ui::test
