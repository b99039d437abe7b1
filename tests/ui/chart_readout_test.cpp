// The chart's read-out under the pointer and "Copy Values", the record
// axis's labels when zoomed in or over several days, and the time axis's
// round steps and labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QLocale>
#include <array>
#include <cmath>
#include <cstdio>

#include "chart/category_axis.h"
#include "chart/chart_panel.h"
#include "chart/chart_readout.h"
#include "chart/time_ticker.h"
#include "records.h"
#include "ui_fixture.h"
#include "utc_time.h"

namespace corvane::ui::test {
namespace {

double Seconds(const char* utc) { return static_cast<double>(*ParseUtcMilliseconds(utc)) / 1000; }

// Record i: channel 33 (Batt0 Volt, V) holds i + 0.25 and channel 1
// (UserTime, no unit) 1000 + i; records 1 to 3 come from station "DL0ABC"
// with time stamps a second apart, record 2 heard by "KO04" as well (a
// merged duplicate), record 4 from no station and without a time stamp.
std::shared_ptr<const Records> FourRecords() {
  auto records = std::make_shared<Records>();
  const std::vector<std::uint8_t> frame(260, 0);
  std::array<double, kChannelSlots> values{};
  records->BeginFile("a.kss");
  records->SetStation("DL0ABC");
  for (int i = 1; i <= 4; ++i) {
    char utc[40] = "";
    if (i < 4) std::snprintf(utc, sizeof utc, " 2015-06-09 18:47:%02d.125 UTC", 20 + i);
    if (i == 4) {
      records->BeginFile("b.kss");
      records->SetStation("KO04");
      records->NoteOrigin(2);
      records->SetStation("");
    }
    records->SetUtc(utc);
    values[33] = i + 0.25;
    values[1] = 1000 + i;
    records->Append(frame, values);
  }
  return records;
}

TEST(ChartReadout, TextGivesRecordTimeStationAndEveryChartedValue) {
  const std::shared_ptr<const Records> records = FourRecords();
  EXPECT_EQ(RecordReadoutText(*records, 2, {33, 1}),
            "Record 2\n2015-06-09 18:47:22.125 UTC\nheard by DL0ABC, KO04\nBatt0 Volt: 2.25 V\nUserTime: 1002")
      << "every station that heard it, as the time-stamp line names them";
  EXPECT_TRUE(RecordReadoutText(*records, 1, {}).endsWith("\nheard by DL0ABC"));
  EXPECT_EQ(RecordReadoutText(*records, 4, {33}, ","), "Record 4\nNo time stamp\nBatt0 Volt: 4,25 V")
      << "no station line where the store knows none; the user's decimal separator";
}

// A chart of the four records, laid out as in the window.
struct ShownChart {
  ChartPanel chart;
  QCustomPlot* plot = chart.Plot();
  explicit ShownChart(const std::shared_ptr<const Records>& records) {
    chart.DrawChannelChart(records, records->RecordCount(), 33);
    chart.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
    plot->replot();
  }
  QPoint At(double key, double y = 0.5) const {
    const QRect area = plot->axisRect()->rect();
    return {static_cast<int>(plot->xAxis->coordToPixel(key)), area.top() + static_cast<int>(area.height() * y)};
  }
};

// The pointer moved to `at` with `buttons` held. Sent to the plot itself:
// where a test window lies among others on the offscreen screen is not for
// the test to count on.
void MoveOver(QWidget* plot, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
}

// The vertical line stands on the record nearest the pointer, on the record
// axis and on the time axis, also after a zoom under a still pointer;
// leaving the plot and dragging hide it.
TEST(ChartReadout, HoverShowsTheNearestRecordAndHidesOnLeaveAndDrag) {
  const std::shared_ptr<const Records> records = FourRecords();
  ShownChart shown(records);
  ChartReadout& readout = shown.chart.Readout();
  EXPECT_FALSE(readout.Shown());
  MoveOver(shown.plot, shown.At(2.3));
  ASSERT_TRUE(readout.Shown());
  EXPECT_EQ(readout.Key(), 2);
  EXPECT_EQ(readout.Text(), RecordReadoutText(*records, 2, {33}));
  MoveOver(shown.plot, shown.At(3.6, 0.2));
  EXPECT_EQ(readout.Key(), 4);
  EXPECT_TRUE(readout.Text().startsWith("Record 4\n"));
  // Zoomed under the still pointer (45 % across): record 3 comes under it.
  MoveOver(shown.plot, shown.At(2.3));
  shown.plot->xAxis->setRange(2.5, 4.5);
  EXPECT_EQ(readout.Key(), 3);
  EXPECT_TRUE(readout.Text().startsWith("Record 3\n"));
  shown.chart.ResetView();

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(shown.plot, &leave);
  EXPECT_FALSE(readout.Shown());

  MoveOver(shown.plot, shown.At(1));
  ASSERT_TRUE(readout.Shown());
  QTest::mousePress(shown.plot, Qt::LeftButton, {}, shown.At(1));
  MoveOver(shown.plot, shown.At(2), Qt::LeftButton);
  EXPECT_FALSE(readout.Shown()) << "hidden while dragging";
  QTest::mouseRelease(shown.plot, Qt::LeftButton, {}, shown.At(2));

  shown.chart.SetTimeAxis(true);
  shown.plot->replot();
  const double third = Seconds(" 2015-06-09 18:47:23.125 UTC");
  MoveOver(shown.plot, shown.At(third + 0.3));
  ASSERT_TRUE(readout.Shown());
  EXPECT_DOUBLE_EQ(readout.Key(), third);
  EXPECT_TRUE(readout.Text().startsWith("Record 3\n"));
}

// Over the second of two plots the read-out names the channels of both,
// each once, and its lines cross both: the vertical one on the nearest
// record, the horizontal one at the pointer. Below the plots it hides.
TEST(ChartReadout, HoverOverAnyPlotShowsEveryPlotsChannelsAcrossThePlots) {
  const std::shared_ptr<const Records> records = FourRecords();
  ShownChart shown(records);
  ChartPanel& chart = shown.chart;
  ASSERT_TRUE(chart.AddPlot());
  ASSERT_TRUE(chart.SetPlotChannel(1, 1));
  ASSERT_TRUE(chart.AddChannel(1, 33));  // charted in the first plot as well
  shown.plot->replot();
  const QRect upper = chart.PlotArea(0)->rect();
  const QRect lower = chart.PlotArea(1)->rect();
  const QPoint pointer(static_cast<int>(shown.plot->xAxis->coordToPixel(2.2)), lower.top() + lower.height() / 3);
  MoveOver(shown.plot, pointer);
  ChartReadout& readout = chart.Readout();
  ASSERT_TRUE(readout.Shown());
  EXPECT_EQ(readout.Key(), 2);
  EXPECT_EQ(readout.Text(), RecordReadoutText(*records, 2, {33, 1}));

  const QImage drawn = shown.plot->grab().toImage();
  const int lineX = qRound(shown.plot->xAxis->coordToPixel(2));
  const struct {
    const char* what;
    QPoint at;
  } onLines[] = {
      {"vertical, over the first plot", {lineX, upper.center().y()}},
      {"vertical, over the second plot", {lineX, lower.top() + lower.height() * 3 / 4}},
      {"horizontal, at the left", {lower.left() + lower.width() / 10, pointer.y()}},
      {"horizontal, at the right", {lower.right() - lower.width() / 10, pointer.y()}},
  };
  for (const auto& on : onLines) EXPECT_EQ(drawn.pixelColor(on.at), QColor(Qt::black)) << on.what;

  MoveOver(shown.plot, lower.bottomLeft() + QPoint(lower.width() / 2, 5));
  EXPECT_FALSE(readout.Shown()) << "among the record axis's labels";
}

// "Copy Values" in the chart's menu, opened by a click of the right button
// without a drag, copies the read-out of the record clicked; outside the
// plots it is there but disabled.
TEST(ChartReadout, CopyValuesInTheChartMenuPutsTheReadoutOnTheClipboard) {
  LogFolder folder;
  TestWindow test = MakeWindow();
  ASSERT_TRUE(DecodeAndWait(*test, [&] { test->OpenFiles({folder.WriteLog("a.kss", 30)}); }));
  test->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(test.window.get()));
  ChartPanel& chart = test->Chart();
  QCustomPlot* plot = chart.Plot();
  plot->replot();
  // Whether the menu's "Copy Values" was enabled; it is chosen when it is.
  const auto copyFromMenu = [plot](QPoint at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, at, plot->mapToGlobal(at), Qt::RightButton,
                        type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(plot, &click);
    }
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr) << "the chart's menu is open";
    if (!menu) return false;
    EXPECT_EQ(menu->objectName(), "ChartMenu");
    bool enabled = false;
    for (QAction* action : menu->actions())
      if (action->text() == "Copy Values") {
        enabled = action->isEnabled();
        if (enabled) action->trigger();
      }
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return enabled;
  };
  const QRect area = plot->axisRect()->rect();
  const QPoint third = {static_cast<int>(plot->xAxis->coordToPixel(3)), area.center().y()};
  ASSERT_EQ(chart.RecordAt(third), 3);
  QGuiApplication::clipboard()->setText("before");
  EXPECT_TRUE(copyFromMenu(third));
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.startsWith("Record 3\n")) << copied.toStdString();
  EXPECT_EQ(copied, RecordReadoutText(*chart.ChartedRecords(), 3, chart.ChartedChannels(), QLocale().decimalPoint()));

  QGuiApplication::clipboard()->setText("before");
  EXPECT_FALSE(copyFromMenu(area.bottomLeft() + QPoint(5, 5))) << "under the plot, among the labels";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(RecordAxisLabels, SayWhatTellsNeighboursApart) {
  const struct {
    const char* what;
    bool allInView;
    std::vector<LabelledRecord> records;
    QStringList labels;
  } cases[] = {
      {"minutes apart: hours and minutes, as CategoryLabel gives", false,
       {{1, " 2015-06-09 18:47:22.123 UTC"}, {2, ""}, {3, " 2015-06-09 18:48:22.123 UTC;181.5;12"}},
       {"18:47", "2", "18:48"}},
      {"two in one minute: every time gains its seconds", false,
       {{10, " 2015-06-09 18:46:59.000 UTC"}, {11, " 2015-06-09 18:47:01.000 UTC"},
        {12, " 2015-06-09 18:47:22.000 UTC"}},
       {"18:46:59", "18:47:01", "18:47:22"}},
      {"a record without a time between them still counts as neighbours", false,
       {{1, " 2015-06-09 18:47:01.000 UTC"}, {2, ""}, {3, " 2015-06-09 18:47:05.000 UTC"}},
       {"18:47:01", "2", "18:47:05"}},
      {"one second: the record's position", false,
       {{5, " 2015-06-09 18:47:01.000 UTC"}, {6, " 2015-06-09 18:47:01.500 UTC"},
        {7, " 2015-06-09 18:47:01.900 UTC"}, {8, " 2015-06-09 18:47:02.000 UTC"}},
       {"18:47:01", "6", "7", "18:47:02"}},
      {"over days: the first label and the first of each day carry the date", false,
       {{1, " 2015-06-09 23:10:00.000 UTC"}, {2, " 2015-06-09 23:50:00.000 UTC"},
        {3, " 2015-06-10 00:30:00.000 UTC"}, {4, " 2015-06-10 01:10:00.000 UTC"},
        {5, " 2015-06-12 01:10:00.000 UTC"}},
       {"06-09 23:10", "23:50", "06-10 00:30", "01:10", "06-12 01:10"}},
      {"the same minute on two days is no repeat", false,
       {{1, " 2015-06-09 01:10:00.000 UTC"}, {2, " 2015-06-10 01:10:30.000 UTC"}},
       {"06-09 01:10", "06-10 01:10"}},
      {"too short before UTC: the position, as CategoryLabel gives", false,
       {{1, "18:47 UTC"}, {2, "18:47 UTC"}}, {"1", "2"}},
      {"all in view: hours and minutes as they are, repeats and all", true,
       {{1, " 2015-06-09 18:47:01.000 UTC"}, {9, " 2015-06-09 18:47:40.000 UTC"}, {17, " 2015-06-09 18:48:05.000 UTC"}},
       {"18:47", "18:47", "18:48"}},
      {"all in view over days: the dates still", true,
       {{1, " 2015-06-09 23:50:00.000 UTC"}, {2, " 2015-06-10 00:30:00.000 UTC"}, {3, " 2015-06-10 00:30:10.000 UTC"}},
       {"06-09 23:50", "06-10 00:30", "00:30"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordAxisLabels(c.records, c.allInView), c.labels) << c.what;
}

// Zoomed in on records a few seconds apart, the labels gain seconds and the
// plot leaves room below the axis for them; all in view, they are hours
// and minutes again in the room they had.
TEST(RecordAxisLabels, ZoomedInLabelsGainSecondsAndRoomForThem) {
  auto records = std::make_shared<Records>();
  const std::vector<std::uint8_t> frame(260, 0);
  const std::array<double, kChannelSlots> values{};
  for (int i = 0; i < 400; ++i) {
    char utc[40];
    std::snprintf(utc, sizeof utc, " 2015-06-09 18:%02d:%02d.000 UTC", i / 10, i % 10 * 6);
    records->SetUtc(utc);
    records->Append(frame, values);
  }
  ChartPanel chart;
  chart.DrawChannelChart(records, 400, 33);
  QCustomPlot* plot = chart.Plot();
  plot->replot();
  const QRect whole = plot->axisRect()->rect();
  EXPECT_EQ(chart.TickLabels().value(11), "18:01");
  plot->xAxis->setRange(10.5, 30.5);
  plot->replot();
  EXPECT_EQ(chart.TickLabels().value(11), "18:01:00");
  EXPECT_EQ(chart.TickLabels().value(12), "18:01:06");
  const int labelWidth = QFontMetrics(plot->xAxis->tickLabelFont()).horizontalAdvance("18:01:06");
  EXPECT_GE(plot->axisRect()->margins().bottom(), labelWidth + plot->xAxis->tickLabelPadding());
  EXPECT_LT(plot->axisRect()->rect().height(), whole.height());
  chart.ResetView();
  EXPECT_EQ(plot->axisRect()->rect(), whole);
}

TEST(TimeTicker, RoundStepsForAboutSevenTicks) {
  const struct {
    double span;
    double step;
  } cases[] = {
      {7, 1},         {60, 10},           {1050, 120},   // 17.5 min: 2 min, not 2.5
      {3600, 600},    {6 * 3600, 3600},   {86400, 3 * 3600}, {3 * 86400, 12 * 3600},
      {30 * 86400, 5 * 86400}, {5 * 365 * 86400.0, 365 * 86400.0}, {0.7, 0.1}, {0, 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTimeStep(c.span), c.step) << c.span;
}

TEST(TimeTicker, LabelsShowWhatDiffersBetweenNeighbours) {
  const double midnight = 1'448'928'000;  // 2015-12-01 00:00 UTC
  const double t = midnight + 20 * 3600;
  const struct {
    const char* what;
    QVector<double> ticks;
    double step;
    QStringList labels;
  } cases[] = {
      {"minutes", {t, t + 120, t + 240}, 120, {"20:00", "20:02", "20:04"}},
      {"seconds below a minute", {t, t + 30, t + 60}, 30, {"20:00:00", "20:00:30", "20:01:00"}},
      {"fraction below a second", {t, t + 0.5}, 0.5, {"20:00:00.0", "20:00:00.5"}},
      {"over midnight", {midnight + 18 * 3600, midnight + 24 * 3600, midnight + 30 * 3600}, 21600,
       {"12-01 18:00", "12-02 00:00", "06:00"}},
      {"days", {midnight + 86400, midnight + 2 * 86400}, 86400, {"12-02", "12-03"}},
      {"days over a new year", {midnight + 30 * 86400, midnight + 31 * 86400}, 86400,
       {"2015-12-31", "2016-01-01"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeTickLabels(c.ticks, c.step), c.labels) << c.what;
}

// On the chart: ticks a round step apart on multiples of it, every label
// different from its neighbours.
TEST(TimeTicker, ChartTicksAreRoundAndTheirLabelsDiffer) {
  const std::shared_ptr<const Records> records = FourRecords();
  ShownChart shown(records);
  shown.chart.SetTimeAxis(true);
  const double from = Seconds(" 2015-06-09 18:40:00.000 UTC");
  shown.plot->xAxis->setRange(from, from + 1050);
  shown.plot->replot();
  const QVector<double> ticks = shown.plot->xAxis->tickVector();
  const QVector<QString> labels = shown.plot->xAxis->tickVectorLabels();
  ASSERT_GE(ticks.size(), 5);
  for (qsizetype i = 1; i < ticks.size(); ++i) {
    EXPECT_DOUBLE_EQ(ticks[i] - ticks[i - 1], 120);
    EXPECT_NE(labels[i], labels[i - 1]);
  }
  EXPECT_EQ(std::fmod(ticks.front(), 120), 0);
  EXPECT_EQ(labels.front(), "18:40");
}

// "T" and "B" stand right of the plot, beside the time axis's labels: a
// label that would reach under them is left out.
TEST(TimeTicker, NoLabelUnderTheSwitches) {
  const std::shared_ptr<const Records> records = FourRecords();
  ShownChart shown(records);
  shown.chart.SetTimeAxis(true);
  const double tick = Seconds(" 2015-06-09 18:40:00.000 UTC");
  shown.plot->xAxis->setRange(tick - 1048, tick + 2);
  shown.plot->replot();
  shown.plot->replot();  // the second with the first one's layout
  const QVector<double> ticks = shown.plot->xAxis->tickVector();
  const QVector<QString> labels = shown.plot->xAxis->tickVectorLabels();
  ASSERT_FALSE(ticks.isEmpty());
  EXPECT_EQ(ticks.last(), tick);
  EXPECT_EQ(labels.last(), "") << "its label would reach under the switches";
  const QFontMetrics metrics(shown.plot->xAxis->tickLabelFont());
  const int switches = std::min(shown.chart.TimeSwitch()->geometry().left(), shown.chart.BarsSwitch()->geometry().left()) -
                       shown.plot->geometry().left();
  for (qsizetype i = 0; i < ticks.size(); ++i)
    EXPECT_LT(shown.plot->xAxis->coordToPixel(ticks[i]) + metrics.horizontalAdvance(labels[i]) / 2.0, switches)
        << labels[i].toStdString();
  EXPECT_EQ(labels[labels.size() - 2], "18:38");
}

}  // namespace
}  // namespace corvane::ui::test
