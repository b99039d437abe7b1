// Moving through the records: the chart's marker on the shown record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <qcustomplot.h>

#include "channel_grid.h"
#include "chart_panel.h"
#include "navigator.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

constexpr std::int64_t kRecords = 500;

// A shown window holding a generated log of kRecords records.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = MakeWindow();
    w_->show();
    w_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_.window.get()));
    ASSERT_TRUE(OpenAndWait(w_, Chosen({folder_.WriteLog("nav.kss", kRecords)})));
    ASSERT_EQ(w_->RecordCount(), kRecords);
  }

  LogFolder folder_;
  TestWindow w_;
};

// The marker stands on the shown record; a click on the chart shows the
// record under the pointer, a drag does not.
TEST_F(Navigation, ChartMarksTheShownRecordAndAClickShowsOne) {
  ChartPanel& chart = w_->Chart();
  QCustomPlot* plot = chart.Plot();
  EXPECT_EQ(chart.MarkedRecord(), 1);
  w_->Nav().SetPosition(200);
  EXPECT_EQ(chart.MarkedRecord(), 200);

  const int y = plot->axisRect()->center().y();
  const auto column = [&](std::int64_t n) { return static_cast<int>(std::lround(plot->xAxis->coordToPixel(static_cast<double>(n)))); };
  const QImage image = plot->toPixmap().toImage();
  EXPECT_EQ(image.pixelColor(column(200), plot->axisRect()->top() + 1), QColor(220, 30, 30)) << "the marker's red";

  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(column(321), y));
  EXPECT_EQ(w_->Nav().CounterText(), "#321 / 500");
  EXPECT_EQ(chart.MarkedRecord(), 321);
  EXPECT_EQ(w_->Grid().ValueText(62), ExpectedValue(*w_, 321, 62));

  // A drag pans the chart and leaves the record alone.
  QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(column(100), y));
  QTest::mouseMove(plot, QPoint(column(100) + 40, y));
  QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(column(100) + 40, y));
  EXPECT_EQ(w_->Nav().Position(), 321);
}

}  // namespace
}  // namespace corvane::ui::test
