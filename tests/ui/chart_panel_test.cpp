// The chart: categories, their labels and the spacing of labels and ticks,
// and bars that outnumber the pixel columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <array>
#include <cstdio>
#include <limits>

#include "chart/category_axis.h"
#include "chart/chart_panel.h"
#include "chart/column_bars.h"
#include "records.h"

namespace corvane::ui::test {
namespace {

// Record i: channel 33 holds i; every third record has no time stamp, the
// others one whose minute is i % 60.
void FillRecords(Records& records, std::int64_t count) {
  const std::vector<std::uint8_t> frame(260, 0);
  std::array<double, kChannelSlots> values{};
  for (std::int64_t i = 1; i <= count; ++i) {
    char utc[40] = "";
    if (i % 3 != 0) std::snprintf(utc, sizeof utc, "2015-06-09 18:%02d:22.123 UTC", static_cast<int>(i % 60));
    records.SetUtc(utc);
    values[33] = static_cast<double>(i);
    records.Append(frame, values);
  }
}

std::shared_ptr<const Records> Filled(std::int64_t count) {
  auto records = std::make_shared<Records>();
  FillRecords(*records, count);
  return records;
}

TEST(ChartPanel, CategoriesLabelsAndSpacing) {
  const struct {
    std::int64_t records;
    std::int64_t spacing;
    std::array<const char*, 3> firstLabels;  // of ticks 1, 1 + n, 1 + 2n
  } cases[] = {
      {40, 1, {"18:01", "18:02", "3"}},  // up to 40 the initial spacing stays
      {41, 1, {"18:01", "18:02", "3"}},
      {60, 2, {"18:01", "3", "18:05"}},
      {100, 2, {"18:01", "3", "18:05"}},
      {140, 4, {"18:01", "18:05", "9"}},
      {10000, 250, {"18:01", "18:11", "501"}},
  };
  for (const auto& c : cases) {
    const std::shared_ptr<const Records> records = Filled(c.records);
    ChartPanel chart;
    chart.DrawChannelChart(records, c.records, 33);
    EXPECT_EQ(chart.CategoryCount(), c.records);
    EXPECT_EQ(chart.LabelSpacing(), c.spacing) << c.records;
    const QMap<double, QString> ticks = chart.TickLabels();
    EXPECT_EQ(ticks.size(), (c.records + c.spacing - 1) / c.spacing) << c.records;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(ticks.value(static_cast<double>(1 + k * c.spacing)), c.firstLabels[static_cast<std::size_t>(k)])
          << c.records << " tick " << k;
  }
}

TEST(ChartPanel, SpacingStaysForLaterSmallCharts) {
  const std::shared_ptr<const Records> many = Filled(400);
  const std::shared_ptr<const Records> few = Filled(30);
  ChartPanel chart;
  chart.DrawChannelChart(many, 400, 33);
  ASSERT_EQ(chart.LabelSpacing(), 10);
  chart.DrawChannelChart(few, 30, 33);
  EXPECT_EQ(chart.CategoryCount(), 30);
  EXPECT_EQ(chart.TickLabels().keys(), QList<double>({1, 11, 21}));
  chart.DrawChannelChart(few, 0, 33);
  EXPECT_EQ(chart.CategoryCount(), 0);
  EXPECT_TRUE(chart.TickLabels().isEmpty());
  EXPECT_EQ(chart.LabelSpacing(), 10);
}

// Zoomed in, about 40 labels over the records in view, on every n-th
// record counted from the first; the plot area keeps its size whether labels
// show or not; all records in view again give the drawing's own spacing.
TEST(ChartPanel, ZoomedLabelsAreSpacedForTheRecordsInView) {
  const std::shared_ptr<const Records> records = Filled(10000);
  ChartPanel chart;
  chart.DrawChannelChart(records, 10000, 33);
  QCustomPlot* plot = chart.Plot();
  plot->replot();
  const QRect area = plot->axisRect()->rect();
  const struct {
    double lower, upper;
    std::int64_t spacing;
    std::int64_t firstTick;  // 0: no tick in view
    int ticks;
  } views[] = {
      {1000.5, 1400.5, 10, 1001, 40},
      {1003.2, 1013.9, 1, 1004, 10},
      {20000, 20100, 1, 0, 0},  // past the last record: no label at all
      {0.5, 10000.5, 250, 1, 40},
  };
  for (const auto& v : views) {
    plot->xAxis->setRange(v.lower, v.upper);
    plot->replot();
    EXPECT_EQ(chart.ShownLabelSpacing(), v.spacing) << v.lower;
    const QList<double> ticks = chart.TickLabels().keys();
    EXPECT_EQ(ticks.size(), v.ticks) << v.lower;
    if (v.firstTick) {
      ASSERT_FALSE(ticks.isEmpty());
      EXPECT_EQ(ticks.first(), static_cast<double>(v.firstTick)) << v.lower;
      EXPECT_EQ(chart.TickLabels().value(ticks.first()), CategoryLabel(records->At(v.firstTick).Utc(), v.firstTick));
      EXPECT_EQ(ticks.last() - ticks.first(), static_cast<double>((v.ticks - 1) * v.spacing));
    }
    EXPECT_EQ(plot->axisRect()->rect(), area) << v.lower;
  }
}

// "B" lies over the chart's lower right corner; the last label stays clear
// of it.
TEST(ChartPanel, LastLabelClearOfTheBarsSwitch) {
  ChartPanel chart;
  chart.DrawChannelChart(Filled(500), 500, 33);
  QCustomPlot* plot = chart.Plot();
  plot->replot();
  const QRect bars = chart.BarsSwitch()->geometry().translated(-plot->pos());
  const double last = plot->xAxis->coordToPixel(500);
  const int halfLabel = QFontMetrics(plot->xAxis->tickLabelFont()).height() / 2;
  EXPECT_LT(last + halfLabel, bars.left());
  EXPECT_GT(bars.bottom(), plot->axisRect()->bottom()) << "it sits beside the labels, not beside the bars";
}

TEST(ChartPanel, CategoryLabelEdges) {
  EXPECT_EQ(CategoryLabel("2015-06-09 18:47:22.123 UTC;181.5;12;45", 3), "18:47");
  EXPECT_EQ(CategoryLabel("", 7), "7");
  EXPECT_EQ(CategoryLabel("18:47 UTC", 8), "8") << "fewer than 13 characters before UTC";
  EXPECT_EQ(CategoryLabel("2015-06-09 18:47:22.123 utc", 9), "9") << "the search is case-sensitive";
}

TEST(ChartPanel, ColumnExtentsKeepSpikesAndDips) {
  // Three bars to a pixel column: keys 0..8 at 1/3 pixel each.
  const QVector<QCPBarsData> bars{{0, 1}, {1, 9}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, -4}, {8, 3}};
  const std::vector<ColumnExtent> columns = ColumnExtents(std::span(bars.constData(), 9), 1.0 / 3, 0, 0);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].high, 9);
  EXPECT_EQ(columns[0].low, 0) << "bars stand on the base line";
  EXPECT_EQ(columns[1].high, 2);
  EXPECT_EQ(columns[2].low, -4);
  EXPECT_EQ(columns[2].high, 3);
}

// Blocks taken whole where they fall into one column give the very columns
// that visiting every bar gives, at any scale and over any visible range.
TEST(ChartPanel, BlocksGiveTheColumnsOfEveryBar) {
  QVector<QCPBarsData> bars;
  std::uint32_t state = 12345;
  for (int key = 1; key <= 5000; ++key) {
    state = state * 1664525u + 1013904223u;
    double value = static_cast<double>(state >> 20) / 100.0 - 20.0;
    if (key % 997 == 0) value = std::numeric_limits<double>::quiet_NaN();
    if (key == 3001) value = 1e6;
    bars.append(QCPBarsData(key, value));
  }
  for (int key = 4001; key <= 4400; ++key) bars[key - 1].value = std::numeric_limits<double>::quiet_NaN();
  const std::span<const QCPBarsData> all(bars.constData(), static_cast<std::size_t>(bars.size()));
  const std::vector<BarBlock> blocks = BarBlocks(all);
  ASSERT_EQ(blocks.size(), (all.size() + kBarsPerBlock - 1) / kBarsPerBlock);

  const struct {
    double a, b;
    std::size_t begin, end;
  } cases[] = {
      {1.0 / 700, 0.2, 0, 5000},    // whole blocks in most columns
      {1.0 / 300, 0.0, 0, 5000},    // blocks straddle column borders
      {1.0 / 1000, -3.5, 77, 4901},  // a visible range off the blocks' borders
      {0.5, 10, 1024, 2048},
  };
  for (const auto& c : cases) {
    const std::vector<ColumnExtent> fast = ColumnExtents(all, blocks, c.begin, c.end, c.a, c.b, 0);
    const std::vector<ColumnExtent> each = ColumnExtents(all.subspan(c.begin, c.end - c.begin), c.a, c.b, 0);
    ASSERT_EQ(fast.size(), each.size()) << c.a;
    for (std::size_t i = 0; i < each.size(); ++i) {
      EXPECT_EQ(fast[i].column, each[i].column) << c.a << " column " << i;
      EXPECT_EQ(fast[i].low, each[i].low) << c.a << " column " << i;
      EXPECT_EQ(fast[i].high, each[i].high) << c.a << " column " << i;
    }
  }
}

TEST(ChartPanel, OneSpikeAmongAHundredThousandBarsIsDrawn) {
  auto records = std::make_shared<Records>();
  const std::vector<std::uint8_t> frame(260, 0);
  std::array<double, kChannelSlots> values{};
  for (int i = 1; i <= 100000; ++i) {
    values[33] = i == 61234 ? 50 : 1;
    records->Append(frame, values);
  }
  ChartPanel chart;
  chart.DrawChannelChart(records, 100000, 33);
  const QImage image = chart.Plot()->toPixmap().toImage();
  const int x = static_cast<int>(chart.Plot()->xAxis->coordToPixel(61234));
  const int y = static_cast<int>(chart.Plot()->yAxis->coordToPixel(45));
  const QColor series = image.pixelColor(x, static_cast<int>(chart.Plot()->yAxis->coordToPixel(0.5)));
  EXPECT_EQ(image.pixelColor(x, y), series);
  EXPECT_NE(image.pixelColor(x + 3, y), series) << "only the spike's column is that high";
}

TEST(ChartPanel, WheelZoomsTheRecordAxisAndDoubleClickShowsAllAgain) {
  const std::shared_ptr<const Records> records = Filled(500);
  ChartPanel chart;
  chart.DrawChannelChart(records, 500, 33);
  QCustomPlot* plot = chart.Plot();
  const QCPRange all = plot->xAxis->range();
  const QCPRange values = plot->yAxis->range();

  const QPointF middle = plot->axisRect()->rect().center();
  QWheelEvent wheel(middle, plot->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(plot, &wheel);
  EXPECT_LT(plot->xAxis->range().size(), all.size());
  EXPECT_EQ(plot->yAxis->range(), values) << "only the record axis zooms";

  QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
  EXPECT_EQ(plot->xAxis->range(), all);
}

// A chart is drawn once for each change that shows: a new caption (set with
// every channel change) leaves the drawn chart as it is, a new size redraws it.
TEST(ChartPanel, CaptionAloneDoesNotRedrawTheChart) {
  const std::shared_ptr<const Records> records = Filled(1000);
  ChartPanel chart;
  chart.show();
  chart.DrawChannelChart(records, 1000, 33);
  QApplication::processEvents();
  int drawn = 0;
  QObject::connect(chart.Plot(), &QCustomPlot::afterReplot, [&drawn] { ++drawn; });
  chart.SetCaption(QStringLiteral("another channel"));
  QApplication::processEvents();
  EXPECT_EQ(drawn, 0);
  chart.resize(chart.size() + QSize(40, 20));
  QApplication::processEvents();
  EXPECT_GE(drawn, 1);
}

}  // namespace
}  // namespace corvane::ui::test
