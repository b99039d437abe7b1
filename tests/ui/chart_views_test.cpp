// The chart's views: its layout at any frame size, several plots on one
// record axis, a value axis per unit, zooming the values (Ctrl+wheel, a
// rubber band, fitting them to the view) and limits far from the values.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <array>
#include <cmath>

#include "analysis/channel_chooser.h"
#include "chart/chart_panel.h"
#include "qcustomplot.h"
#include "records.h"
#include "ui_fixture.h"
#include "window/navigator.h"
#include "window/window_layout.h"

namespace corvane::ui::test {
namespace {

// Slots in the per-record values array that Ramp fills; the tests pick channels by these indices,
// and the trailing notes give the unit each channel's value axis is expected to show.
constexpr int kVolt = 33;     // V
constexpr int kCurrent = 34;  // mA
constexpr int kTemp = 19;     // C
constexpr int kIllum = 102;   // %

// Record i: Batt0 Volt i, Batt0 Curr 10 * i, SP1 Temp -i, Illum 100 - i.
std::shared_ptr<const Records> Ramp(std::int64_t count) {
  // Each call builds a fresh store, and the tests that redraw pass ChartedRecords() back in so
  // they keep the same data.
  auto records = std::make_shared<Records>();
  const std::vector<std::uint8_t> frame(260, 0);
  std::array<double, kChannelSlots> values{};
  // Records are counted from 1, so Ramp(100) gives volts 1..100, currents 10..1000, temperatures
  // -1..-100 and illumination 99..0; the later range checks rely on these spans.
  for (std::int64_t i = 1; i <= count; ++i) {
    records->SetUtc(" 2015-06-09 18:00:22.123 UTC");
    const auto v = static_cast<double>(i);
    values[kVolt] = v;
    values[kCurrent] = 10 * v;
    values[kTemp] = -v;
    values[kIllum] = 100 - v;
    records->Append(frame, values);
  }
  return records;
}

// A chart shown in a window, as the program's, so that its plot has its
// real size and takes mouse events.
struct ShownChart {
  // grownBy enlarges the chart beyond the program's frame size so that stacked plots or extra side
  // axes have room. The window is 20 px larger in each direction so the chart fits inside it, and
  // processEvents lets the show and its layout finish before any geometry is read.
  explicit ShownChart(QSize grownBy = QSize(0, 0)) {
    chart.resize(PxRect(kChartFrame).size() + grownBy);
    window.resize(chart.size() + QSize(20, 20));
    window.show();
    QApplication::processEvents();
  }
  QCustomPlot& Plot() const { return *chart.Plot(); }
  void Replot() const { chart.Plot()->replot(); }
  // The centre of a plot's axis rect, in the QCustomPlot's own pixel coordinates; the wheel and
  // click helpers aim there.
  QPoint Middle(int plot) const { return chart.PlotArea(plot)->rect().center(); }
  void Wheel(QPoint at, Qt::KeyboardModifiers modifiers) const {
    // One notch of 120 on the vertical angle delta, with no pixel delta; the global position is
    // mapped from the plot so both positions agree. sendEvent delivers the event before returning.
    QWheelEvent wheel(at, Plot().mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Plot(), &wheel);
  }
  QWidget window;
  ChartPanel chart{&window};
};

// The fixed frame rectangles are checked first. After a resize, the plot must stretch by the gain
// and both switches must move by it, so they stay with the bottom-right corner.
TEST(ChartViews, FrameLaysOutItsChildrenForItsSize) {
  ShownChart shown;
  ChartPanel& chart = shown.chart;
  chart.DrawChannelChart(Ramp(100), 100, kVolt);
  ASSERT_EQ(chart.size(), PxRect(kChartFrame).size());
  EXPECT_EQ(chart.Plot()->geometry(), PxRect(kChartInFrame)) << "the first look at the first size";
  const QRect bars = chart.BarsSwitch()->geometry();
  const QRect time = chart.TimeSwitch()->geometry();

  const QSize gain(500, 300);
  chart.resize(chart.size() + gain);
  EXPECT_EQ(chart.Plot()->geometry(), PxRect(kChartInFrame).adjusted(0, 0, gain.width(), gain.height()));
  EXPECT_EQ(chart.BarsSwitch()->geometry(), bars.translated(gain.width(), gain.height()));
  EXPECT_EQ(chart.TimeSwitch()->geometry(), time.translated(gain.width(), gain.height()));

  // The statistics line starts one pixel under the plot's bottom, stays inside the contents and
  // left of the bars switch; with one channel drawn it holds one row of name and unit.
  chart.SetStatisticsShown(true);
  const QRect table = chart.StatisticsLine()->geometry();
  EXPECT_EQ(table.top(), chart.Plot()->geometry().bottom() + 1);
  EXPECT_LE(table.bottom(), chart.contentsRect().bottom());
  EXPECT_LT(table.right(), chart.BarsSwitch()->geometry().left());
  EXPECT_EQ(chart.StatisticsLine()->rowCount(), 1);
  EXPECT_EQ(chart.StatisticsLine()->item(0, 0)->text(), "Batt0 Volt");
  EXPECT_EQ(chart.StatisticsLine()->item(0, 1)->text(), "V");
}

// Grown by 400 x 500 so that four stacked plots each keep a usable height.
TEST(ChartViews, PlotsShareTheRecordAxisAndKeepTheirOwnChannels) {
  ShownChart shown(QSize(400, 500));
  ChartPanel& chart = shown.chart;
  EXPECT_EQ(chart.PlotCount(), 1);
  chart.DrawChannelChart(Ramp(200), 200, kVolt);
  // The loop starts at 1 because the chart already has one plot. Each added plot becomes current,
  // hence plot 3 afterwards.
  for (int i = 1; i < ChartPanel::kMostPlots; ++i) EXPECT_TRUE(chart.AddPlot());
  EXPECT_FALSE(chart.AddPlot()) << "a fifth plot";
  EXPECT_EQ(chart.CurrentPlot(), 3);
  EXPECT_TRUE(chart.SetPlotChannel(1, kIllum));
  EXPECT_TRUE(chart.AddChannel(1, kTemp));
  EXPECT_TRUE(chart.SetPlotChannel(2, kCurrent));
  // Plot 0 changes only through DrawChannelChart, so ChartedChannels reports only the drawn
  // channel.
  EXPECT_FALSE(chart.SetPlotChannel(0, kCurrent)) << "the first plot's channel is drawn, not set";
  EXPECT_EQ(chart.PlotChannels(1), (std::vector<int>{kIllum, kTemp}));
  EXPECT_EQ(chart.ChartedChannels(), std::vector<int>{kVolt});
  EXPECT_EQ(chart.AxesOf(1).Count(), 2u);
  // Currents reach 10 * 200 = 2000, while plot 0's volts stop at 200, so an axis reaching 2000
  // shows plot 2 scaled to its own channel.
  EXPECT_GE(chart.AxesOf(2).At(0)->range().upper, 2000) << "each plot's values on its own axis";
  // Replot lays out the axis rects before their rectangles are compared.
  shown.Replot();

  // Stacked top to bottom, only the lowest labelling the records.
  for (int i = 1; i < chart.PlotCount(); ++i) {
    EXPECT_GT(chart.PlotArea(i)->rect().top(), chart.PlotArea(i - 1)->rect().bottom());
    EXPECT_EQ(chart.PlotArea(i)->rect().left(), chart.PlotArea(0)->rect().left()) << "record axes line up";
    EXPECT_EQ(chart.PlotArea(i)->rect().right(), chart.PlotArea(0)->rect().right());
  }
  for (int i = 0; i < chart.PlotCount(); ++i)
    EXPECT_EQ(chart.PlotArea(i)->axis(QCPAxis::atBottom)->tickLabels(), i == chart.PlotCount() - 1);

  const QCPRange all = chart.Plot()->xAxis->range();
  // The range check below is exact: each lower plot's bottom axis must equal the main xAxis range
  // after the wheel.
  shown.Wheel(shown.Middle(2), Qt::NoModifier);
  const QCPRange zoomed = chart.Plot()->xAxis->range();
  EXPECT_LT(zoomed.size(), all.size()) << "a wheel over a lower plot zooms the records of all";
  for (int i = 1; i < chart.PlotCount(); ++i) EXPECT_EQ(chart.PlotArea(i)->axis(QCPAxis::atBottom)->range(), zoomed);

  QSignalSpy clicked(&chart, &ChartPanel::RecordClicked);
  // The plots are aligned horizontally, so a click in plot 3's middle must report the same record
  // as the point at plot 0's middle, which has the same x.
  QTest::mouseClick(chart.Plot(), Qt::LeftButton, {}, shown.Middle(3));
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked[0][0].toLongLong(), chart.RecordAt(shown.Middle(0)));

  // Redrawing replaces only the first plot's channel; plots 1 and 2 keep theirs.
  chart.DrawChannelChart(chart.ChartedRecords(), 200, kTemp);
  EXPECT_EQ(chart.PlotChannels(1), (std::vector<int>{kIllum, kTemp})) << "another channel drawn in the first plot";
  EXPECT_GE(chart.AxesOf(2).At(0)->range().upper, 2000);

  // Plot 0 cannot be removed. Removing plot 1 moves the current-channel plot down to index 1, and
  // the new last plot takes over the record tick labels.
  EXPECT_FALSE(chart.RemovePlot(0));
  EXPECT_TRUE(chart.RemovePlot(1));
  EXPECT_EQ(chart.PlotCount(), 3);
  EXPECT_EQ(chart.PlotChannels(1), std::vector<int>{kCurrent});
  EXPECT_TRUE(chart.PlotArea(2)->axis(QCPAxis::atBottom)->tickLabels());
}

TEST(ChartViews, ValuesZoomWithCtrlWheelARubberBandAndFitToTheView) {
  // Extra room so the 120 x 80 px rubber band below stays inside the plot area.
  ShownChart shown(QSize(200, 200));
  ChartPanel& chart = shown.chart;
  chart.DrawChannelChart(Ramp(100), 100, kVolt);
  shown.Replot();
  QCustomPlot& plot = shown.Plot();
  const QCPRange records = plot.xAxis->range();
  const QCPRange values = plot.yAxis->range();

  shown.Wheel(shown.Middle(0), Qt::ControlModifier);
  EXPECT_LT(plot.yAxis->range().size(), values.size());
  // The check is exact equality: a wheel with Ctrl must not touch the record axis at all.
  EXPECT_EQ(plot.xAxis->range(), records) << "Ctrl+wheel leaves the records";
  const QCPRange valuesZoomed = plot.yAxis->range();
  shown.Wheel(shown.Middle(0), Qt::NoModifier);
  EXPECT_LT(plot.xAxis->range().size(), records.size());
  EXPECT_EQ(plot.yAxis->range(), valuesZoomed) << "the wheel alone leaves the values";

  // A double click shows everything again and keeps the shown record,
  // which its first click would have moved.
  QObject::connect(&chart, &ChartPanel::RecordClicked, &chart, &ChartPanel::SetMarker);
  // The connect makes a single click move the marker; 40 is the value the double click must bring
  // back.
  chart.SetMarker(40);
  const QPoint elsewhere = shown.Middle(0) + QPoint(60, 0);
  // The first click lands 60 px right of the middle and moves the marker away from 40. The double
  // click that follows must restore both full ranges and record 40.
  QTest::mouseClick(&plot, Qt::LeftButton, {}, elsewhere);  // a double click's events, as the desktop sends them
  EXPECT_NE(chart.MarkedRecord(), 40);
  QTest::mouseDClick(&plot, Qt::LeftButton, {}, elsewhere);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, elsewhere);
  EXPECT_EQ(plot.xAxis->range(), records);
  EXPECT_EQ(plot.yAxis->range(), values);
  EXPECT_EQ(chart.MarkedRecord(), 40);

  // A rubber band, by the right button or Shift and the left one, zooms
  // both axes to the rectangle; it does not drag.
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right button" : "Shift+left");
    // Each pass starts from the full view, so the pixel-to-coordinate conversions below refer to
    // the same ranges.
    chart.ResetView();
    const QPoint from = shown.Middle(0) - QPoint(80, 50);
    const QPoint to = shown.Middle(0) + QPoint(40, 30);
    // The coordinates are taken before the drag. The value axis grows upward, so the upper pixel
    // (from) gives the range's top and the lower pixel gives its bottom.
    const double left = plot.xAxis->pixelToCoord(from.x());
    const double rightEnd = plot.xAxis->pixelToCoord(to.x());
    const double top = plot.yAxis->pixelToCoord(from.y());
    const double bottom = plot.yAxis->pixelToCoord(to.y());
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    const Qt::KeyboardModifiers modifiers = right ? Qt::NoModifier : Qt::ShiftModifier;
    QTest::mousePress(&plot, button, modifiers, from);
    // QTest::mouseMove carries no held buttons, so the move is sent with the pressed button in its
    // buttons state.
    QMouseEvent move(QEvent::MouseMove, to, plot.mapToGlobal(to), Qt::NoButton, button, modifiers);
    QApplication::sendEvent(&plot, &move);
    QTest::mouseRelease(&plot, button, modifiers, to);
    EXPECT_NEAR(plot.xAxis->range().lower, left, 1e-9);
    EXPECT_NEAR(plot.xAxis->range().upper, rightEnd, 1e-9);
    EXPECT_NEAR(plot.yAxis->range().lower, bottom, 1e-9);
    EXPECT_NEAR(plot.yAxis->range().upper, top, 1e-9);
  }
  QSignalSpy menu(&chart, &ChartPanel::ContextMenuRequested);
  // A right click without movement; the signal's second argument is expected to be plot 0.
  QTest::mouseClick(&plot, Qt::RightButton, {}, shown.Middle(0));
  ASSERT_EQ(menu.size(), 1) << "the right button without a drag asks for the menu";
  EXPECT_EQ(menu[0][1].toInt(), 0);

  // Records 11..20 in view: the bars' values and their base.
  plot.xAxis->setRange(10.5, 20.5);
  chart.FitValuesToView();
  EXPECT_NEAR(plot.yAxis->range().lower, -1, 1e-9);
  EXPECT_NEAR(plot.yAxis->range().upper, 21, 1e-9);
}

TEST(ChartViews, EachUnitGetsAValueAxisLeftAndRightInTurn) {
  // Widened by 300 px so that two value axes fit on each side.
  ShownChart shown(QSize(300, 0));
  ChartPanel& chart = shown.chart;
  chart.DrawChannelChart(Ramp(100), 100, kVolt);
  for (const int added : {kCurrent, kIllum, kTemp}) EXPECT_TRUE(chart.AddChannel(added));
  shown.Replot();
  QCPAxisRect& area = *chart.PlotArea(0);
  struct Placed {
    QCPAxis::AxisType side;
    int nth;
    const char* unit;
    double value;  // one of its values
  };
  // Units alternate left, right, left, right in the order their channels were added. The check
  // values come from Ramp(100): 100 V, 1000 mA, 0 % at record 100, and -100 C.
  for (const Placed& placed : {Placed{QCPAxis::atLeft, 0, "V", 100}, Placed{QCPAxis::atRight, 0, "mA", 1000},
                               Placed{QCPAxis::atLeft, 1, "%", 0}, Placed{QCPAxis::atRight, 1, "C", -100}}) {
    SCOPED_TRACE(placed.unit);
    QCPAxis* axis = area.axis(placed.side, placed.nth);
    EXPECT_TRUE(axis->visible());
    EXPECT_EQ(axis->label(), placed.unit);
    EXPECT_TRUE(axis->range().contains(placed.value));
  }
  // The legend stands above the plot, not over its lines.
  QCPLegend* legend = chart.Plot()->legend;
  EXPECT_TRUE(legend->visible());
  EXPECT_EQ(legend->itemCount(), 4);
  // The legend's bottom must be at or above the axis rect's top edge.
  EXPECT_LE(legend->outerRect().bottom(), area.outerRect().top());

  // With one channel drawn alone, the second axes hide, the left axis has no unit label and the
  // legend is hidden.
  chart.DrawChannelChart(chart.ChartedRecords(), 100, kCurrent);
  EXPECT_FALSE(area.axis(QCPAxis::atLeft, 1)->visible()) << "another channel drawn alone";
  EXPECT_FALSE(area.axis(QCPAxis::atRight, 1)->visible());
  EXPECT_EQ(area.axis(QCPAxis::atLeft)->label(), "");
  EXPECT_FALSE(legend->visible());
}

TEST(ChartViews, LimitsFarFromTheValuesStayOutOfView) {
  ShownChart shown;
  ChartPanel& chart = shown.chart;
  auto limits = std::make_shared<LimitSet>();
  ChannelLimits volt;
  // -5 lies just below the values 1..100, 90 lies among them and 100000 lies far above.
  volt.lowRed = -5;       // near the values 1..100: in view
  volt.highYellow = 90;   // among them
  volt.highRed = 100000;  // far above
  limits->Set(kVolt, volt);
  chart.SetLimits(limits);
  chart.DrawChannelChart(Ramp(100), 100, kVolt);
  // The axis reaches down to -5 yet stays under 200, so the far red limit does not stretch it.
  const QCPRange values = chart.Plot()->yAxis->range();
  EXPECT_LE(values.lower, -5);
  EXPECT_LT(values.upper, 200) << "the far limit leaves the values readable";
  // Labels 0, 2 and 3 hold the limits set here; label 1 is not checked.
  const std::array<QString, 4> labels = chart.LimitLines().Labels();
  EXPECT_EQ(labels[0], "-5");
  EXPECT_EQ(labels[2], "90");
  // A limit outside the view is labelled at the edge with an arrow pointing its way.
  EXPECT_EQ(labels[3], QString::fromUtf8("\u2191 100000")) << "at the top edge, pointing up";

  // Zoomed in on the values, the near limit leaves the view as well.
  chart.Plot()->yAxis->setRange(40, 60);
  EXPECT_EQ(chart.LimitLines().Labels()[0], QString::fromUtf8("\u2193 -5"));
  EXPECT_EQ(chart.LimitLines().Labels()[2], QString::fromUtf8("\u2191 90"));
  chart.ResetView();
  EXPECT_EQ(chart.LimitLines().Labels()[2], "90");
}

TEST(ChartViews, BarsSwitchIsGreyedOnTheTimeAxis) {
  // No shown window is needed, since only the switch's enabled state and tool tip are read.
  ChartPanel chart;
  chart.DrawChannelChart(Ramp(10), 10, kVolt);
  chart.SetTimeAxis(true);
  EXPECT_FALSE(chart.BarsSwitch()->isEnabled());
  EXPECT_EQ(chart.BarsSwitch()->toolTip(), "Bars need the record axis");
  chart.SetTimeAxis(false);
  EXPECT_TRUE(chart.BarsSwitch()->isEnabled());
}

// The window: the View rows, the chooser aimed at the current plot and a
// refused fifth channel told in the status line.
TEST(ChartViews, ViewMenuAddsPlotsAndTheStatusLineSaysWhyAChannelIsRefused) {
  LogFolder folder;
  TestWindow test = MakeWindow();
  // The test opens a log of 30 records and waits for it to decode.
  ASSERT_TRUE(DecodeAndWait(*test, [&] { test->OpenFiles({folder.WriteLog("a.kss", 30)}); }));
  ChartPanel& chart = test->Chart();
  // Object names are built from the channel number. Ctrl+click adds channels 20..22 to the drawn
  // one, giving four, so the Ctrl+click on 23 must be refused and reported.
  for (const int channel : {20, 21, 22}) {
    QTest::mouseClick(test->findChild<QRadioButton*>(QString("Option1_%1").arg(channel)), Qt::LeftButton,
                      Qt::ControlModifier);
  }
  ASSERT_EQ(chart.ChartedChannels().size(), 4u);
  QTest::mouseClick(test->findChild<QRadioButton*>("Option1_23"), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(chart.ChartedChannels().size(), 4u);
  EXPECT_TRUE(test->Nav().StatusText().contains("4 channels at most")) << test->Nav().StatusText().toStdString();
  EXPECT_TRUE(test->Nav().StatusText().contains("SP5 Temp")) << "names the channel left out";

  // The added plot gets its channel from the chooser. Emitting ChannelChosen with false sets the
  // plot's channel, and with true adds one.
  test->findChild<QAction*>("MenuAddPlot")->trigger();
  EXPECT_EQ(chart.PlotCount(), 2);
  auto* chooser = test->findChild<ChannelChooser*>();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisible()) << "the new plot's channel is asked for";
  emit chooser->ChannelChosen(kCurrent, false);
  EXPECT_EQ(chart.PlotChannels(1), std::vector<int>{kCurrent});
  emit chooser->ChannelChosen(kVolt, true);
  EXPECT_EQ(chart.PlotChannels(1), (std::vector<int>{kCurrent, kVolt}));
  EXPECT_EQ(chart.ChartedChannels().size(), 4u) << "the first plot keeps its channels";
  // Fitting the values is bound to the F key.
  EXPECT_EQ(test->findChild<QAction*>("MenuFitValues")->shortcut(), QKeySequence(Qt::Key_F));
  test->findChild<QAction*>("MenuRemovePlot")->trigger();
  EXPECT_EQ(chart.PlotCount(), 1);
}

}  // namespace
}  // namespace corvane::ui::test
