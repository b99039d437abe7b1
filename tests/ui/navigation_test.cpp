// Moving through the records: the keys wherever the focus is in the grid,
// the chart and the bottom band, "Go to Record", the tip beside a dragged
// thumb, and the chart's marker on the shown record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <qcustomplot.h>

#include "window/channel_grid.h"
#include "chart/chart_panel.h"
#include "window/go_to_record_dialog.h"
#include "window/navigator.h"
#include "window/record_search.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

constexpr std::int64_t kRecords = 500;  // label spacing 12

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
  QString Utc(std::int64_t position) const {
    return QString::fromStdString(std::string(w_->Store().At(position).Utc().substr(0, 27)));
  }
  QAction* Action(const char* name) const { return w_->findChild<QAction*>(name); }

  LogFolder folder_;
  TestWindow w_;
};

TEST_F(Navigation, KeysStepThroughRecordsWhereverTheFocusIs) {
  const std::int64_t page = w_->Chart().ShownLabelSpacing();
  ASSERT_EQ(page, 12);
  QWidget* value = w_->findChild<QLineEdit*>("Text1_1");
  QWidget* selector = w_->findChild<QRadioButton*>("Option1_33");
  QWidget* plot = w_->Chart().Plot();
  QWidget* bar = w_->findChild<QScrollBar*>("HScroll1");
  const struct {
    QWidget* widget;
    Qt::Key key;
    int position;  // after the key
  } steps[] = {
      {value, Qt::Key_Right, 2},      {value, Qt::Key_Left, 1},     {value, Qt::Key_Left, 1},  // stays at the first
      {selector, Qt::Key_Right, 2},   {selector, Qt::Key_PageDown, 14}, {plot, Qt::Key_PageUp, 2},
      {plot, Qt::Key_End, 500},       {bar, Qt::Key_Right, 500},    {bar, Qt::Key_PageUp, 488},
      {value, Qt::Key_Home, 1},       {bar, Qt::Key_End, 500},      {plot, Qt::Key_Left, 499},
  };
  for (const auto& step : steps) {
    QTest::keyClick(step.widget, step.key);
    EXPECT_EQ(w_->Nav().Position(), step.position) << step.widget->objectName().toStdString() << " key " << step.key;
    EXPECT_EQ(w_->Nav().CounterText(), QStringLiteral("#%1 / 500").arg(step.position));
    EXPECT_EQ(w_->Grid().ValueText(62), ExpectedValue(*w_, step.position, 62));
  }
  EXPECT_EQ(w_->SelectedChannel(), 33) << "Left and Right no longer choose the channel";

  // Up and Down still choose the channel above or below.
  selector->setFocus();
  QTest::keyClick(selector, Qt::Key_Down);
  EXPECT_EQ(w_->SelectedChannel(), 34);
  EXPECT_EQ(w_->Nav().Position(), 499);

  // Tab reaches the scroll bar.
  EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus);
}

TEST_F(Navigation, GoToRecordByNumberOrTime) {
  const auto find = [&](const QString& text) { return FindRecord(w_->Store(), kRecords, text, 1); };
  // Time stamps ascend; a time names the first record at or after it.
  const std::int64_t k = 321;
  ASSERT_FALSE(Utc(k).isEmpty());
  const TimeKey wanted = *TimeKeyIn(Utc(k).toStdString());
  const auto at = [&](std::int64_t n) { return TimeKeyIn(w_->Store().At(n).Utc()); };
  const std::int64_t first = find(Utc(k)).position;
  ASSERT_GE(first, 1);
  EXPECT_LE(first, k);
  EXPECT_GE(*at(first), wanted);
  if (first > 1 && at(first - 1)) {
    EXPECT_LT(*at(first - 1), wanted);
  }
  EXPECT_EQ(find(Utc(k).mid(11, 5)).position, find(Utc(k).left(16)).position) << "a time alone is on the shown day";

  const struct {
    QString text;
    std::int64_t position;  // 0: refused with a reason
  } cases[] = {
      {"250", 250}, {" #7 ", 7}, {"500", 500}, {"0", 0}, {"501", 0}, {"", 0}, {"soon", 0}, {"2999-01-01 00:00", 0},
      {"1970-01-01 00:00:00 UTC", 1},
  };
  for (const auto& c : cases) {
    const RecordTarget target = find(c.text);
    EXPECT_EQ(target.position, c.position) << c.text.toStdString();
    EXPECT_EQ(target.error.isEmpty(), c.position != 0) << c.text.toStdString();
  }

  // Ctrl+G: the dialog shows the record, or says why not and stays open.
  Action("MenuGoToRecord")->trigger();
  auto* dialog = w_->findChild<GoToRecordDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->Input()->setText("9999");
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->ErrorText().contains("1 to 500")) << dialog->ErrorText().toStdString();
  EXPECT_EQ(w_->Nav().Position(), 1);
  dialog->Input()->setText("250");
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(w_->Nav().CounterText(), "#250 / 500");
  EXPECT_EQ(w_->Grid().ValueText(62), ExpectedValue(*w_, 250, 62));
}

// F10 opens the first menu; Ctrl+G opens "Go to Record".
TEST_F(Navigation, MenusAndGoToRecordFromTheKeyboard) {
  QTest::keyClick(w_.window.get(), Qt::Key_F10);
  EXPECT_EQ(w_->menuBar()->activeAction(), w_->findChild<QMenu*>("MnuFile")->menuAction());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w_->findChild<QMenu*>("MnuFile")->isVisible(); }, 2000));
  w_->findChild<QMenu*>("MnuFile")->close();

  QTest::keyClick(w_.window.get(), Qt::Key_G, Qt::ControlModifier);
  auto* dialog = w_->findChild<GoToRecordDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  dialog->reject();
}

// While the thumb is dragged a tip names the record releasing it would show;
// the counter and the grid change on the release only.
TEST_F(Navigation, DraggedThumbTellsItsRecord) {
  auto* bar = w_->findChild<QScrollBar*>("HScroll1");
  bar->setSliderDown(true);
  bar->setSliderPosition(321);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "#321\n" + Utc(321));
  bar->setSliderPosition(40);
  EXPECT_EQ(QToolTip::text(), "#40\n" + Utc(40));
  EXPECT_EQ(w_->Nav().CounterText(), "#1 / 500");
  EXPECT_EQ(w_->Grid().ValueText(62), ExpectedValue(*w_, 1, 62));

  bar->setSliderDown(false);
  EXPECT_EQ(w_->Nav().CounterText(), "#40 / 500");
  EXPECT_EQ(w_->Grid().ValueText(62), ExpectedValue(*w_, 40, 62));
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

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
