// The chart's analysis: the statistics line over the records in view, the
// channel chooser, the time axis and added channels.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/channel_chooser.h"
#include "window/channel_grid.h"
#include "analysis/chart_saving.h"
#include "chart/chart_panel.h"
#include "common/user_settings.h"
#include "qcustomplot.h"
#include "records.h"
#include "chart/time_placement.h"
#include "ui_fixture.h"
#include "analysis/chart_analysis.h"
#include "analysis/xy_plot_dialog.h"

namespace corvane::ui::test {
namespace {

constexpr int kVolt = 33;  // "Batt0 Volt", V
// Illum, in %; the chooser finds it under "ILLUM".
constexpr int kIllum = 102;

// Record i: channel 33 holds i (record 50 NaN, record 60 Inf), channel 102
// holds 2 * i; record i has a time stamp i minutes after 18:00, except every
// tenth, which has none.
std::shared_ptr<Records> Filled(std::int64_t count) {
  // SetUtc is called before each Append, and an empty string leaves that record without a stamp.
  // Record 61 gets 19:01 (hour 18 + 61 / 60, minute 61 % 60). values is reused, so channels not
  // set stay 0.
  auto records = std::make_shared<Records>();
  const std::vector<std::uint8_t> frame(260, 0);
  std::array<double, kChannelSlots> values{};
  for (std::int64_t i = 1; i <= count; ++i) {
    char utc[40] = "";
    if (i % 10 != 0)
      std::snprintf(utc, sizeof utc, " 2015-06-09 %02d:%02d:22.123 UTC", 18 + static_cast<int>(i / 60),
                    static_cast<int>(i % 60));
    records->SetUtc(utc);
    values[kVolt] = i == 50 ? std::numeric_limits<double>::quiet_NaN()
                    : i == 60 ? std::numeric_limits<double>::infinity()
                              : static_cast<double>(i);
    values[kIllum] = 2.0 * static_cast<double>(i);
    records->Append(frame, values);
  }
  return records;
}

// Records 50 (NaN) and 60 (Inf) are left out of the 100, giving 98 values. The mean is (5050 - 50
// - 60) / 98 = 50.41.
TEST(ChartAnalysis, StatisticsLineFollowsZoomAndPan) {
  ChartPanel chart;
  chart.DrawChannelChart(Filled(100), 100, kVolt);
  EXPECT_TRUE(chart.StatisticsLine()->isHidden());  // the default look stays
  const int plotHeight = chart.Plot()->height();
  chart.SetStatisticsShown(true);
  EXPECT_LT(chart.Plot()->height(), plotHeight);
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(),
            "Batt0 Volt: 98 values, min 1.00 (#1), max 100.00 (#100), mean 50.41, sd 29.14, 2 not finite");

  // The range 10.5 to 20.5 holds records 11 to 20, whose mean is 15.5.
  chart.Plot()->xAxis->setRange(10.5, 20.5);  // what a wheel zoom does
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(),
            "Batt0 Volt: 10 values, min 11.00 (#11), max 20.00 (#20), mean 15.5, sd 2.872");
  chart.Plot()->xAxis->setRange(99.5, 130);  // panned past the end: one record
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(),
            "Batt0 Volt: 1 values, min 100.00 (#100), max 100.00 (#100), mean 100, sd 0");
  // No record falls in 200 to 300.
  chart.Plot()->xAxis->setRange(200, 300);
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(), "Batt0 Volt: no values");

  chart.SetStatisticsShown(false);
  // Hiding the line gives the plot back its full height.
  EXPECT_EQ(chart.Plot()->height(), plotHeight);
}

TEST(ChartAnalysis, ChooserFiltersEveryChannelThatHoldsAField) {
  ChannelChooser chooser;
  // With an empty filter every kept channel is listed.
  EXPECT_EQ(chooser.ShownChannels().size(), kKeptChannels);
  EXPECT_FALSE(chooser.ShownChannels().contains(0));  // RTC holds no field
  const struct {
    const char* filter;
    QList<int> channels;
  } cases[] = {
      {"atmel", {7, 8}},
      {"ILLUM", {102}},
      {"batt0", {33, 34}},
      {"batt7 volt", {47}},
      {"three curr", {18}},
      {"no such channel", {}},
  };
  for (const auto& c : cases) {
    chooser.FilterLine()->setText(c.filter);
    EXPECT_EQ(chooser.ShownChannels(), c.channels) << c.filter;
  }

  QSignalSpy chosen(&chooser, &ChannelChooser::ChannelChosen);
  chooser.FilterLine()->setText("daughter temp");
  // Down moves to the second match and Return chooses it with false; Ctrl+Return chooses the same
  // channel with true.
  QTest::keyClick(chooser.FilterLine(), Qt::Key_Down);
  QTest::keyClick(chooser.FilterLine(), Qt::Key_Return);
  QTest::keyClick(chooser.FilterLine(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(chosen.size(), 2);
  EXPECT_EQ(chosen[0], (QList<QVariant>{14, false}));  // daughter_bTemp, the second
  EXPECT_EQ(chosen[1], (QList<QVariant>{14, true}));
}

TEST(ChartAnalysis, ChooserChartsAChannelWithoutAVisibleRow) {
  LogFolder folder;
  TestWindow test = MakeWindow();
  const QString log = folder.WriteLog("a.kss", 30);
  ASSERT_TRUE(DecodeAndWait(*test, [&] { test->OpenFiles({log}); }));
  ChannelChooser& chooser = test->View().Chooser();
  chooser.FilterLine()->setText("Atmel_Volt");
  // Return without Down charts the first match, and the chart gets one category for each decoded
  // record.
  QTest::keyClick(chooser.FilterLine(), Qt::Key_Return);
  EXPECT_EQ(test->SelectedChannel(), 7);
  EXPECT_EQ(test->Chart().ChartedChannels(), std::vector<int>{7});
  EXPECT_EQ(test->Chart().CategoryCount(), test->RecordCount());
  EXPECT_GT(test->RecordCount(), 0);
}

TEST(ChartAnalysis, TimeAxisLeavesOutRecordsWithoutTimeStamps) {
  ChartPanel chart;
  QSignalSpy switched(&chart, &ChartPanel::TimeAxisChanged);
  chart.DrawChannelChart(Filled(100), 100, kVolt);
  chart.SetStatisticsShown(true);
  EXPECT_TRUE(chart.TimeNote().isEmpty());
  // Records 10, 20 … 100 have no stamp, so 10 are left out. The remaining 90 sum to 5050 - 550 =
  // 4500, a mean of 50. NaN and Inf fall on records 50 and 60, which are already left out.
  chart.SetTimeAxis(true);
  EXPECT_EQ(switched.size(), 1);
  EXPECT_TRUE(static_cast<QCheckBox*>(chart.TimeSwitch())->isChecked());
  EXPECT_EQ(chart.LeftOutOfTime(), 10);
  EXPECT_EQ(chart.TimeNote(), "10 records without a time stamp left out");
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(),
            "Batt0 Volt: 90 values, min 1.00 (#1), max 99.00 (#99), mean 50, sd 28.84");
  // 18:01 to 18:05: records 1 to 5.
  const double first = 1433872882.123;
  chart.Plot()->xAxis->setRange(first - 1, first + 4 * 60 + 1);
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(),
            "Batt0 Volt: 5 values, min 1.00 (#1), max 5.00 (#5), mean 3, sd 1.414");
  // replot first, so coordToPixel uses the current layout. first + 61 is one minute and one second
  // after record 1, and record 2 is found there.
  chart.Plot()->replot();
  const QPoint at(static_cast<int>(chart.Plot()->xAxis->coordToPixel(first + 61)), chart.Plot()->axisRect()->center().y());
  EXPECT_EQ(chart.RecordAt(at), 2);
  chart.SetTimeAxis(false);
  EXPECT_EQ(chart.CategoryCount(), 100);
  EXPECT_TRUE(chart.TimeNote().isEmpty());
  // With the record axis back, the tick of record 1 reads its time, 18:01.
  EXPECT_EQ(chart.TickLabels().value(1), "18:01");  // the record axis is back

  auto none = std::make_shared<Records>();
  const std::vector<std::uint8_t> frame(260, 0);
  const std::array<double, kChannelSlots> values{};
  // One empty and one unreadable stamp, so the time axis has nothing to place.
  for (const char* utc : {"", "garbled UTC"}) {
    none->SetUtc(utc);
    none->Append(frame, values);
  }
  chart.SetTimeAxis(true);
  chart.DrawChannelChart(none, 2, kVolt);
  EXPECT_EQ(chart.TimeNote(), "No record has a readable time stamp");
  EXPECT_EQ(chart.StatisticsLine()->text().toStdString(), "Batt0 Volt: no values");
}

TEST(ChartAnalysis, PassesAreSeparatedByGaps) {
  Records records;
  const std::vector<std::uint8_t> frame(260, 0);
  std::array<double, kChannelSlots> values{};
  // The times are not in record order: record 4 is the earliest, and record 3 lies twelve hours
  // after record 2.
  for (const char* utc : {" 2015-06-09 18:00:00.000 UTC", " 2015-06-09 18:04:00.000 UTC",
                          " 2015-06-10 06:00:00.000 UTC", " 2015-06-09 17:59:00.000 UTC"}) {
    records.SetUtc(utc);
    values[kVolt] += 1;
    records.Append(frame, values);
  }
  const TimePlacement placement = PlaceInTime(records, 4);
  EXPECT_EQ(placement.positions, (std::vector<std::int64_t>{4, 1, 2, 3}));  // in time order
  double low = 0;
  double high = 0;
  const QVector<QCPGraphData> points = TimeGraphData(records, placement, kVolt, low, high);
  // The four points plus one NaN inserted between 18:04 and 06:00 make 5; the value at [4] is
  // record 3's, since values[kVolt] counts 1 to 4.
  ASSERT_EQ(points.size(), 5);  // one break, between the passes
  EXPECT_TRUE(std::isnan(points[3].value));
  EXPECT_EQ(points[4].value, 3);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 4);
  // With record 1 at 18:00:00, the window ends at 18:01:40, so it holds records 4 and 1, and they
  // come back as two runs.
  const std::vector<PositionRange> runs = RunsInTime(placement, 0, 1433872900);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 4);
  EXPECT_EQ(runs[1].first, 1);
  EXPECT_EQ(runs[1].last, 1);
}

TEST(ChartAnalysis, UpToFourChannelsWithASecondAxisForASecondUnit) {
  const std::shared_ptr<Records> records = Filled(100);
  ChartPanel chart;
  chart.DrawChannelChart(records, 100, kVolt);
  EXPECT_FALSE(chart.Plot()->legend->visible());
  EXPECT_FALSE(chart.Plot()->yAxis2->visible());
  // Channel 35 shares the volt unit, so no second axis appears.
  EXPECT_TRUE(chart.AddChannel(35));  // V: the same axis
  EXPECT_FALSE(chart.Plot()->yAxis2->visible());
  EXPECT_TRUE(chart.AddChannel(kIllum));  // %: the second axis
  EXPECT_TRUE(chart.Plot()->yAxis2->visible());
  EXPECT_EQ(chart.Plot()->yAxis2->label(), "%");
  // Illum holds 2 * i, up to 200, so the second axis must reach 200.
  EXPECT_GE(chart.Plot()->yAxis2->range().upper, 200);
  EXPECT_FALSE(chart.AddChannel(35));  // charted already
  EXPECT_TRUE(chart.AddChannel(34));
  // A fifth channel is refused.
  EXPECT_FALSE(chart.AddChannel(36));  // a fifth
  EXPECT_EQ(chart.ChartedChannels(), (std::vector<int>{kVolt, 35, kIllum, 34}));
  EXPECT_TRUE(chart.Plot()->legend->visible());
  EXPECT_EQ(chart.Plot()->legend->itemCount(), 4);
  chart.SetStatisticsShown(true);
  EXPECT_EQ(chart.StatisticsLine()->text().count("values"), 4);

  chart.SetTimeAxis(true);  // the added channels follow
  EXPECT_EQ(chart.ChartedChannels().size(), 4u);
  chart.SetTimeAxis(false);
  chart.DrawChannelChart(records, 100, kVolt);  // the same channel redrawn keeps them
  EXPECT_EQ(chart.ChartedChannels().size(), 4u);
  // Drawing a different channel drops the added ones, and the legend and the second axis go with
  // them.
  chart.DrawChannelChart(records, 100, 35);  // another one drops them
  EXPECT_EQ(chart.ChartedChannels(), std::vector<int>{35});
  EXPECT_FALSE(chart.Plot()->legend->visible());
  EXPECT_FALSE(chart.Plot()->yAxis2->visible());
}

TEST(ChartAnalysis, CtrlClickOnASelectorAddsItsChannel) {
  LogFolder folder;
  TestWindow test = MakeWindow();
  const QString log = folder.WriteLog("a.kss", 30);
  ASSERT_TRUE(DecodeAndWait(*test, [&] { test->OpenFiles({log}); }));
  auto* selector = test->findChild<QRadioButton*>("Option1_20");
  ASSERT_NE(selector, nullptr);
  // Ctrl+click adds channel 20 to the chart but leaves the selected channel and the checked radio
  // button as they were; the plain click below replaces the chart with channel 20.
  QTest::mouseClick(selector, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(test->Chart().ChartedChannels(), (std::vector<int>{kDefaultChartChannel, 20}));
  EXPECT_EQ(test->SelectedChannel(), kDefaultChartChannel);
  EXPECT_TRUE(test->Grid().SelectorChecked(kDefaultChartChannel));
  EXPECT_FALSE(selector->isChecked());
  QTest::mouseClick(selector, Qt::LeftButton);
  EXPECT_EQ(test->Chart().ChartedChannels(), std::vector<int>{20});
  EXPECT_EQ(test->SelectedChannel(), 20);
}

TEST(ChartAnalysis, SavesPictureAndSeriesInView) {
  QTemporaryDir folder;
  const std::shared_ptr<Records> records = Filled(100);
  ChartPanel chart;
  chart.DrawChannelChart(records, 100, kVolt);
  chart.AddChannel(kIllum);
  // The range 48.5 to 51.5 holds records 49, 50 and 51; record 50 has no stamp and a NaN voltage.
  chart.Plot()->xAxis->setRange(48.5, 51.5);

  const QString png = folder.filePath("chart.png");
  EXPECT_EQ(SaveChartPicture(*chart.Plot(), png, QSize(640, 300)), "");
  EXPECT_EQ(QImage(png).size(), QSize(640, 300));
  const QString svg = folder.filePath("chart.svg");
  EXPECT_EQ(SaveChartPicture(*chart.Plot(), svg, QSize(800, 400)), "");
  QFile svgFile(svg);
  ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
  const QByteArray svgText = svgFile.readAll();
  // On a failure the first bytes of the file are printed.
  EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
  EXPECT_TRUE(svgText.contains("width=\"800")) << svgText.left(400).toStdString();

  const QString csv = folder.filePath("chart.csv");
  EXPECT_EQ(SaveChartSeries(chart, csv), "");
  QFile csvFile(csv);
  ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
  const QString point = QLocale().decimalPoint();
  // Fields are separated by semicolons; the empty Time field and NaN come from record 50.
  EXPECT_EQ(QString::fromUtf8(csvFile.readAll()),
            QString("Record;Time;Batt0 Volt [V];Illum [%]\n"
                    "49;2015-06-09 18:49:22.123 UTC;49;98\n"
                    "50;;NaN;100\n"
                    "51;2015-06-09 18:51:22.123 UTC;51;102\n"));

  // A folder that is not there: the system's reason, nothing written.
  const QString nowhere = folder.filePath("missing/chart.png");
  // A missing folder gives a nonempty message, and no file is written.
  EXPECT_FALSE(SaveChartPicture(*chart.Plot(), nowhere, QSize(100, 100)).isEmpty());
  EXPECT_FALSE(QFile::exists(nowhere));
}

// The rows of `image` that hold dark pixels, as runs of consecutive rows
// (first, last), top to bottom.
std::vector<std::pair<int, int>> DarkRowBands(const QImage& image, int top, int bottom, int left = 0, int right = -1) {
  // A right of -1 means up to the last column. Rows with a pixel of gray below 100 count as dark,
  // and runs of adjacent rows merge: rows 5, 6, 7 and 10 give (5,7) and (10,10).
  if (right < 0) right = image.width() - 1;
  std::vector<std::pair<int, int>> bands;
  for (int y = top; y <= bottom; ++y) {
    bool dark = false;
    for (int x = left; x <= right && !dark; ++x) dark = qGray(image.pixel(x, y)) < 100;
    if (!dark) continue;
    if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
    else bands.emplace_back(y, y);
  }
  return bands;
}

int RedPixels(const QImage& image) {
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Counts strongly red pixels only, the colour the marker is checked by.
      red += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80 ? 1 : 0;
    }
  return red;
}

// A saved picture names what it shows: the channels and units, the time
// range in view and the stations; its text reads at its size and stays text
// in an SVG.
TEST(SavedChartPicture, TitledWithChannelsTimeRangeAndStations) {
  QTemporaryDir folder;
  const std::shared_ptr<Records> records = Filled(100);
  // Records 101 and 102 are appended with stations; record 102 keeps 19:41:22.123 because SetUtc
  // is not called again.
  records->SetStation("DK3WN");
  records->SetUtc(" 2015-06-09 19:41:22.123 UTC");
  records->Append(std::vector<std::uint8_t>(260, 0), std::array<double, kChannelSlots>{});
  records->SetStation("OK0EV");
  records->Append(std::vector<std::uint8_t>(260, 0), std::array<double, kChannelSlots>{});
  ChartPanel chart;
  chart.DrawChannelChart(records, 102, kVolt);
  chart.AddChannel(kIllum);

  chart.Plot()->xAxis->setRange(48.5, 51.5);
  // Records 49 to 51 carry no station, so no stations part appears.
  EXPECT_EQ(ChartPictureTitle(chart),
            QStringList({"Batt0 Volt (V), Illum (%)",
                         QString::fromUtf8("2015-06-09 18:49:22.123 UTC \u2013 2015-06-09 18:51:22.123 UTC, records 49\u201351")}));
  chart.Plot()->xAxis->setRange(98.5, 102.5);
  // Record 99 has 19:39:22.123 (minute 99 % 60 = 39), and the two stations of records 101 and 102
  // are listed.
  EXPECT_EQ(ChartPictureTitle(chart).value(1),
            QString::fromUtf8("2015-06-09 19:39:22.123 UTC \u2013 2015-06-09 19:41:22.123 UTC, records 99\u2013102, "
                              "stations DK3WN, OK0EV"));

  const QString svg = folder.filePath("chart.svg");
  ASSERT_EQ(SaveChartPicture(chart, svg, {QSize(1746, 606)}), "");
  QFile svgFile(svg);
  ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
  const QByteArray svgText = svgFile.readAll();
  EXPECT_TRUE(svgText.contains(">Batt0 Volt (V), Illum (%)<")) << "the title is text";
  EXPECT_TRUE(svgText.contains("stations DK3WN, OK0EV<"));

  // A second plot's channel is named too.
  chart.AddPlot();
  chart.SetPlotChannel(1, ChannelIndex("Batt0 Curr"));
  // The second plot's channel and unit are appended to the first line of the title.
  EXPECT_EQ(ChartPictureTitle(chart).value(0), "Batt0 Volt (V), Illum (%), Batt0 Curr (mA)");
  chart.RemovePlot(1);

  // The default size: the title on top and the value axis's tick labels
  // left of the axis line in letters of 11 pixels or more (digits about 0.7
  // of that; the screen's are 6 pixels high).
  const QString png = folder.filePath("chart.png");
  ASSERT_EQ(SaveChartPicture(chart, png, {QSize(1746, 606)}), "");
  const QImage image(png);
  ASSERT_EQ(image.size(), QSize(1746, 606));
  // The first dark band in the top 40 rows is the title, and it must be at least 11 rows tall.
  const auto top = DarkRowBands(image, 0, 40);
  ASSERT_FALSE(top.empty());
  EXPECT_GE(top.front().second - top.front().first + 1, 11) << "the title";
  // Columns 34 to 70 lie left of the axis line, where the tick labels stand.
  const auto labels = DarkRowBands(image, 60, 570, 34, 70);
  ASSERT_GE(labels.size(), 4u);
  for (const auto& [first, last] : labels) EXPECT_GE(last - first + 1, 8) << "a tick label at " << first;
}

TEST(SavedChartPicture, MarkerOnlyWhenAskedAndTheScreenLookKept) {
  QTemporaryDir folder;
  ChartPanel chart;
  chart.DrawChannelChart(Filled(100), 100, kVolt);
  chart.SetMarker(40);
  const QFont screenFont = chart.Plot()->xAxis->tickLabelFont();
  const QMargins screenMargins = chart.Plot()->axisRect()->margins();

  const struct {
    bool marker;
    bool red;
  } cases[] = {{false, false}, {true, true}};
  // Red appears only when the marker is asked for, and saving must leave the marked record, the
  // screen font and the margins unchanged.
  for (const auto& c : cases) {
    const QString png = folder.filePath(c.marker ? "with.png" : "without.png");
    ASSERT_EQ(SaveChartPicture(chart, png, {QSize(800, 400), c.marker}), "");
    EXPECT_EQ(RedPixels(QImage(png)) > 0, c.red) << c.marker;
    EXPECT_EQ(chart.MarkedRecord(), 40);
    EXPECT_EQ(chart.Plot()->xAxis->tickLabelFont(), screenFont);
    EXPECT_EQ(chart.Plot()->axisRect()->margins(), screenMargins);
  }
}

// Each kind of saved file starts where that kind went last, while the
// folder is there.
TEST(SavedChartPicture, SaveDialogsStartInTheFolderLastUsedForTheKind) {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("window.ini"), QSettings::IniFormat);
  // With nothing remembered, the bare file name is returned, which starts the dialog in the
  // working folder.
  EXPECT_EQ(SaveStartPath(settings, "chartPicture", "chart.png"), "chart.png") << "the working folder at first";
  ASSERT_TRUE(QDir(dir.path()).mkpath("pictures"));
  RememberSaveFolder(settings, "chartPicture", dir.filePath("pictures/pass.svg"));
  // The remembered folder comes from the saved file's path, joined here with the default name.
  EXPECT_EQ(SaveStartPath(settings, "chartPicture", "chart.png"), dir.filePath("pictures/chart.png"));
  EXPECT_EQ(SaveStartPath(settings, "chartData", "chart.csv"), "chart.csv") << "another kind keeps its own";
  ASSERT_TRUE(QDir(dir.filePath("pictures")).removeRecursively());
  EXPECT_EQ(SaveStartPath(settings, "chartPicture", "chart.png"), "chart.png") << "a folder gone since";
}

TEST(ChartAnalysis, XyPlotPairsTwoChannelsAndLeavesOutNonFinitePairs) {
  const std::shared_ptr<Records> records = Filled(100);
  const XyPoints points = MakeXyPoints(*records, 100, kIllum, kVolt);
  // Records 50 and 60 have a non-finite voltage, so 98 of the 100 pairs remain; record 1 gives x 2
  // and y 1.
  EXPECT_EQ(points.x.size(), 98);
  EXPECT_EQ(points.leftOut, 2);
  EXPECT_EQ(points.x[0], 2);
  EXPECT_EQ(points.y[0], 1);

  XyPlotDialog dialog(records, 100);
  EXPECT_EQ(dialog.Plot()->graph(0)->dataCount(), 98);
  EXPECT_EQ(dialog.Note(), "98 records, 2 left out (a value not finite)");
  EXPECT_EQ(dialog.Plot()->xAxis->label(), "Illum [%]");
  // Illum is finite in every record, so all 100 pairs are kept and x reaches 2 * 100.
  dialog.SetChannels(kIllum, kIllum);
  EXPECT_EQ(dialog.Note(), "100 records");
  EXPECT_EQ(dialog.Plot()->xAxis->range().upper, 200);
}

}  // namespace
}  // namespace corvane::ui::test
