// The window at other sizes than its own: what the chart, the grid and the
// bottom band do, the size and place kept from one start to the next, tool
// windows kept on the main window's screen, and where the keyboard focus
// rests for Up/Down and Left/Right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "analysis/channel_chooser.h"
#include "analysis/chart_analysis.h"
#include "analysis/xy_plot_dialog.h"
#include "channel_table.h"
#include "chart/chart_panel.h"
#include "common/screen_placement.h"
#include "common/user_settings.h"
#include "inspection/frame_bytes_window.h"
#include "inspection/frame_inspection.h"
#include "messages/message_log.h"
#include "window/channel_grid.h"
#include "window/go_to_record_dialog.h"
#include "window/navigator.h"
#include "window/window_place.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

const QRect kDefaultChart(8, 312, 889, 345);  // the chart frame at the default size
const QRect kGrid(0, 0, 903, 312);

// The client area resized to `size`, the window around it following.
void ResizeClient(MainWindow& w, QSize size) {
  w.resize(size + (w.size() - w.centralWidget()->size()));
  QApplication::processEvents();
}

QScrollArea* GridView(const MainWindow& w) { return w.findChild<QScrollArea*>(); }

QRadioButton* Selector(const MainWindow& w, const char* channel) {
  return w.findChild<QRadioButton*>(QString("Option1_%1").arg(ChannelIndex(channel)));
}

TEST(WindowSize, TheChartTakesWhatTheWindowGainsOrLoses) {
  TestWindow w = MakeWindow();
  w->show();
  ASSERT_EQ(w->centralWidget()->size(), QSize(903, 722));
  EXPECT_EQ(w->Chart().geometry(), kDefaultChart);
  EXPECT_EQ(GridView(*w)->verticalScrollBar()->maximum(), 0) << "no scrolling at the default size";

  const struct {
    int wider, higher;
  } gains[] = {{300, 200}, {0, -150}, {57, 0}, {0, 0}};
  for (const auto& g : gains) {
    ResizeClient(*w, QSize(903 + g.wider, 722 + g.higher));
    const QWidget* client = w->centralWidget();
    ASSERT_EQ(client->size(), QSize(903 + g.wider, 722 + g.higher)) << g.wider << "," << g.higher;
    EXPECT_EQ(w->Grid().geometry(), kGrid);
    EXPECT_EQ(w->Chart().geometry(), kDefaultChart.adjusted(0, 0, g.wider, g.higher));
    // The bottom band and "S" keep their distance to the bottom edge.
    EXPECT_EQ(w->Nav().geometry().bottom(), client->height() - 1);
    EXPECT_EQ(w->findChild<QPushButton*>("Command1")->geometry(), QRect(8, 664 + g.higher, 33, 21));
    EXPECT_EQ(GridView(*w)->verticalScrollBar()->maximum(), 0);
  }
}

// The smallest window fits a 1280x720 screen with a title bar and a panel:
// the chart shrinks to its least height first, then the grid scrolls.
TEST(WindowSize, TheSmallestWindowFitsASmallScreen) {
  TestWindow w = MakeWindow();
  w->show();
  w->resize(w->width(), 100);
  QApplication::processEvents();
  EXPECT_LE(w->height(), 640);
  EXPECT_EQ(w->height(), w->minimumSize().height());
  EXPECT_EQ(w->Chart().height(), 120);
  const QScrollArea* view = GridView(*w);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 903, 130));
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the rest of the grid is scrolled to";
  EXPECT_EQ(w->Grid().size(), kGrid.size());
  EXPECT_EQ(w->Chart().geometry().top(), view->geometry().bottom() + 1);
  EXPECT_EQ(w->Nav().geometry().bottom(), w->centralWidget()->height() - 1);

  // A selector the keyboard reaches below the shown part is scrolled to.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
  w->Grid().FocusSelector(ChannelIndex("Mag #1 Z"));
  const QWidget* selector = Selector(*w, "Mag #1 Z");
  EXPECT_TRUE(view->viewport()->rect().contains(
      QRect(selector->mapTo(view->viewport(), QPoint(0, 0)), selector->size())));
}

TEST(WindowPlace, OnTheScreenItOverlapsMostOrNowhere) {
  const QRect left(0, 0, 1600, 1000), right(1600, 0, 1280, 720);
  const struct {
    QRect saved;
    QList<QRect> screens;
    std::optional<QRect> place;
  } cases[] = {
      {QRect(100, 50, 903, 741), {left}, QRect(100, 50, 903, 741)},
      {QRect(1400, 900, 903, 741), {left}, QRect(697, 259, 903, 741)},         // moved in
      {QRect(1700, 10, 1000, 600), {left, right}, QRect(1700, 10, 1000, 600)},  // on the second screen
      {QRect(1500, 10, 1000, 600), {left, right}, QRect(1600, 10, 1000, 600)},  // more on the second one
      {QRect(1700, 100, 903, 741), {left, right}, QRect(1700, 0, 903, 720)},    // lower than the screen
      {QRect(-2000, 10, 903, 741), {left, right}, std::nullopt},               // its screen is gone
      {QRect(100, 100, 2000, 1200), {left}, QRect(0, 0, 1600, 1000)},
      {QRect(), {left}, std::nullopt},  // never saved
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceOnScreens(c.saved, c.screens), c.place) << c.saved.x() << "," << c.saved.y();
  // The title bar above the window stays on the screen as well.
  EXPECT_EQ(PlaceOnScreens(QRect(1700, 100, 903, 741), {right}, QMargins(0, 20, 0, 0)), QRect(1700, 20, 903, 700));
}

// The windows of these tests keep their place in the test program's own
// configuration folder, emptied before and after.
class SavedWindowPlace : public ::testing::Test {
 protected:
  void SetUp() override { UserWindowSettings()->clear(); }
  void TearDown() override { UserWindowSettings()->clear(); }
  static std::unique_ptr<MainWindow> Start() { return std::make_unique<MainWindow>(); }
  static void Save(const QRect& geometry, bool maximised) {
    const auto settings = UserWindowSettings();
    settings->setValue("window/geometry", geometry);
    settings->setValue("window/maximised", maximised);
  }
};

TEST_F(SavedWindowPlace, ComesBackAtTheNextStart) {
  {
    auto first = Start();
    first->show();
    first->setGeometry(20, 40, 1000, 500);
    QApplication::processEvents();
    first->close();
  }
  auto second = Start();
  EXPECT_EQ(second->geometry(), QRect(20, 40, 1000, 500));
  EXPECT_FALSE(second->windowState() & Qt::WindowMaximized);

  Save(QRect(30, 30, 950, 560), true);
  EXPECT_TRUE(Start()->windowState() & Qt::WindowMaximized);
}

TEST_F(SavedWindowPlace, OffEveryScreenTheDefaultSizeAndPlace) {
  const QRect fresh = Start()->geometry();
  Save(QRect(-5000, -5000, 1000, 500), false);
  auto w = Start();
  EXPECT_EQ(w->geometry(), fresh);
  EXPECT_EQ(w->centralWidget()->size(), QSize(903, 722));
}

TEST(ScreenPlacement, FitInsideMovesInAndShrinksWhatIsLarger) {
  const QRect area(0, 0, 800, 600);
  EXPECT_EQ(FitInside(QRect(10, 10, 100, 100), area), QRect(10, 10, 100, 100));
  EXPECT_EQ(FitInside(QRect(-104, 10, 300, 200), area), QRect(0, 10, 300, 200));
  EXPECT_EQ(FitInside(QRect(700, 550, 300, 200), area), QRect(500, 400, 300, 200));
  EXPECT_EQ(FitInside(QRect(100, 100, 1000, 700), area), QRect(0, 0, 800, 600));
  EXPECT_EQ(FitInside(QRect(100, 100, 10, 10), QRect()), QRect(100, 100, 10, 10));
}

// The main window half off its screen: every tool window and dialog still
// opens fully on that screen.
TEST(ScreenPlacement, ToolWindowsAndDialogsOpenFullyOnTheWindowsScreen) {
  TestWindow w = MakeWindow();
  w->show();
  w->move(500, 350);
  QApplication::processEvents();
  const QRect screen = w->screen()->availableGeometry();
  ASSERT_FALSE(screen.contains(w->frameGeometry()));

  const auto onScreen = [&](const QWidget* window, const char* name) {
    ASSERT_NE(window, nullptr) << name;
    EXPECT_TRUE(window->isVisible()) << name;
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << name;
  };
  onScreen(&w->Inspection().ShowFrameBytes(), "Frame Bytes");
  w->ShowAbout();
  onScreen(w->About(), "About");
  onScreen(w->View().ShowXyPlot(), "X-Y plot");
  w->View().ShowChooser();
  onScreen(w->findChild<ChannelChooser*>(), "chooser");
  w->findChild<QAction*>("MenuGoToRecord")->trigger();
  onScreen(w->findChild<GoToRecordDialog*>(), "Go To Record");
  w->findChild<QAction*>("MenuMessages")->trigger();
  onScreen(&w->Messages(), "Messages");
}

// With a log open the focus rests on the charted channel's selector, also
// after "S" whether clicked or pressed: Down charts the next channel and
// Right shows the next record, no key lost.
TEST(KeyboardFocus, UpDownAndLeftRightActAtStartAndAfterTheSnapshot) {
  QTemporaryDir program;
  {
    QFile conf(program.filePath("conf.ini"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(("IMAGE_PATH = " + program.path() + "\n").toUtf8());
  }
  TestWindow w = MakeWindow(program.path());
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("focus.kss", 20)})));
  ASSERT_EQ(w->SelectedChannel(), kDefaultChartChannel);
  EXPECT_EQ(QApplication::focusWidget(), Selector(*w, "Batt0 Volt"));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(w->SelectedChannel(), ChannelIndex("Batt0 Curr"));

  w->Nav().SetPosition(5);
  auto* button = w->findChild<QPushButton*>("Command1");
  const std::function<void()> presses[] = {
      [&] { QTest::mouseClick(button, Qt::LeftButton); },
      [&] {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
      },
  };
  for (const auto& press : presses) {
    const int before = w->Nav().Position();
    press();
    ASSERT_TRUE(QFile::exists(program.filePath("corvane_focus.png")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(w->Nav().Position(), before + 1);
    EXPECT_EQ(QApplication::focusWidget(), Selector(*w, "Batt0 Curr"));
    QFile::remove(program.filePath("corvane_focus.png"));
  }
}

}  // namespace
}  // namespace corvane::ui::test
