// conf.ini read at start-up, the snapshot button "S" and the PNG it leaves:
// the client area, at most 256 colours, the window grey transparent, no BMP
// and no half-written file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include <qcustomplot.h>

#include "chart/chart_panel.h"
#include "window/navigator.h"
#include "snapshot/snapshot_image.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

constexpr QRgb kGrey = qRgb(240, 240, 240);

void WriteText(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

QStringList Listing(const QString& folder) { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

QPushButton* SnapshotButton(const TestWindow& w) { return w->findChild<QPushButton*>("Command1"); }
QCheckBox* BarsSwitch(const TestWindow& w) { return w->findChild<QCheckBox*>("Check1"); }

TEST(SettingsFile, ReadAtStartUpBesideTheProgram) {
  const struct {
    const char* lines;  // nullptr: no conf.ini; %1 stands for the program's folder
    QString imagePath;
    bool buttonShown;
  } cases[] = {
      {nullptr, "%1/", true},
      {"# SCREENSHOT = YES\r\n screenshot = no\r\nImage_Path = %1/Shots\r\n", "%1/Shots/", false},
      {"SCREENSHOT=NO\nSCREENSHOT=yes\nIMAGE_PATH =\n", "", true},
  };
  for (const auto& c : cases) {
    QTemporaryDir program;
    if (c.lines) WriteText(program.filePath("conf.ini"), QString(c.lines).replace("%1", program.path()));
    const TestWindow w = MakeWindow(program.path());
    EXPECT_EQ(w->ImagePath(), QString(c.imagePath).replace("%1", program.path())) << c.lines;
    EXPECT_EQ(!SnapshotButton(w)->isHidden(), c.buttonShown) << c.lines;
  }
}

// The user's file is read after the program's and wins key by key; a key it
// does not name keeps the program's value.
TEST(SettingsFile, TheUsersFileAfterTheProgramsKeyByKey) {
  const struct {
    const char* program;  // nullptr: no conf.ini; %1 stands for the program's folder
    const char* user;      // nullptr: no user's conf.ini
    QString imagePath;
    bool buttonShown;
  } cases[] = {
      {"SCREENSHOT = NO\r\nIMAGE_PATH = %1/a\r\n", "SCREENSHOT = YES\n", "%1/a/", true},
      {"SCREENSHOT = NO\r\nIMAGE_PATH = %1/a\r\n", "image_path = %1/b\n", "%1/b/", false},
      {nullptr, "SCREENSHOT = NO\n", "%1/", false},
      {"IMAGE_PATH = %1/a\n", nullptr, "%1/a/", true},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.program ? c.program : "-") + " / " + (c.user ? c.user : "-");
    QTemporaryDir program, config;
    const ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    if (c.program) WriteText(program.filePath("conf.ini"), QString(c.program).replace("%1", program.path()));
    if (c.user) {
      ASSERT_TRUE(QDir().mkpath(config.filePath("corvane")));
      WriteText(config.filePath("corvane/conf.ini"), QString(c.user).replace("%1", program.path()));
    }
    const TestWindow w = MakeWindow(program.path());
    EXPECT_EQ(w->ImagePath(), QString(c.imagePath).replace("%1", program.path())) << name;
    EXPECT_EQ(!SnapshotButton(w)->isHidden(), c.buttonShown) << name;
    EXPECT_EQ(w->Nav().StatusText(), "") << "the program's folder can be written";
  }
}

// An installed program's folder cannot be written by its user: without
// IMAGE_PATH, snapshots go to the user's pictures folder, made when missing,
// and the status line says so. The tests may run as root, who can write any
// folder, so a folder that does not exist stands in for it.
TEST(Snapshot, ProgramFolderThatCannotBeWrittenGivesThePicturesFolder) {
  QTemporaryDir home, config;
  const ScopedEnv homeEnv("HOME", home.path());
  const ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
  const QString program = home.filePath("installed/bin");
  const QString pictures = home.filePath("Pictures") + "/";

  TestWindow w = MakeWindow(program);
  EXPECT_EQ(w->ImagePath(), pictures);
  EXPECT_EQ(w->Nav().StatusText(), "Snapshots go to " + pictures + " (" + program + " cannot be written)");
  w->show();
  SnapshotButton(w)->click();
  EXPECT_EQ(w->Nav().StatusText(), pictures + "corvane_.png converted and saved");
  EXPECT_EQ(Listing(pictures), QStringList({"corvane_.png"}));

  // A folder the user names is taken as it is.
  ASSERT_TRUE(QDir().mkpath(config.filePath("corvane")));
  WriteText(config.filePath("corvane/conf.ini"), "IMAGE_PATH = " + home.filePath("shots") + "\n");
  const TestWindow named = MakeWindow(program);
  EXPECT_EQ(named->ImagePath(), home.filePath("shots") + "/");
  EXPECT_EQ(named->Nav().StatusText(), "");
}

TEST(Snapshot, TransparentPngOfTheClientAreaAndNoBmpLeft) {
  QTemporaryDir program;
  const QString shots = program.filePath("shots");
  ASSERT_TRUE(QDir().mkpath(shots));
  WriteText(program.filePath("conf.ini"), "IMAGE_PATH = " + shots + "\r\n");
  TestWindow w = MakeWindow(program.path());
  w->show();

  // Allowed before any log is decoded.
  SnapshotButton(w)->click();
  EXPECT_EQ(w->Nav().StatusText(), shots + "/corvane_.png converted and saved");

  LogFolder folder;
  const QString log = folder.WriteLog("pelnix_day1.kss", 12);
  ASSERT_TRUE(OpenAndWait(w, Chosen({log})));
  SnapshotButton(w)->click();
  const QString png = shots + "/corvane_day1.png";
  EXPECT_EQ(w->Nav().StatusText(), png + " converted and saved");
  EXPECT_EQ(w->CurrentFile(), log) << "later exports keep the log's name";
  EXPECT_EQ(Listing(shots), QStringList({"corvane_.png", "corvane_day1.png"}));
  EXPECT_FALSE(SnapshotButton(w)->isHidden());
  EXPECT_FALSE(BarsSwitch(w)->isHidden());
  EXPECT_TRUE(w.messages->shown.empty());

  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(903, 722));
  EXPECT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_LE(image.colorCount(), 256);
  EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "the window's grey";
  // The chart's white plot is there, opaque, above the bars.
  const QCustomPlot* chart = w->Chart().Plot();
  const QPoint plot = chart->mapTo(w->centralWidget(), QPoint(chart->axisRect()->center().x(), chart->axisRect()->top() + 2));
  EXPECT_EQ(image.pixel(plot), qRgba(255, 255, 255, 255));
  // "S" was hidden while the window was copied: only grey where it stands.
  const QRect button = SnapshotButton(w)->geometry();
  for (int y = button.top(); y <= button.bottom(); ++y)
    for (int x = button.left(); x <= button.right(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(Snapshot, FolderThatCannotTakeItIsReported) {
  const struct {
    const char* imagePath;  // in the program's folder
    int error;
  } cases[] = {
      {"missing", ENOENT},
      {"conf.ini", ENOTDIR},  // a file where the folder should be
  };
  for (const auto& c : cases) {
    QTemporaryDir program;
    const QString folder = program.filePath(c.imagePath);
    WriteText(program.filePath("conf.ini"), "IMAGE_PATH = " + folder + "\r\n");
    TestWindow w = MakeWindow(program.path());
    w->show();
    bool shownDuringMessage = false;
    w.messages->whileShown = [&] { shownDuringMessage = !SnapshotButton(w)->isHidden() && !BarsSwitch(w)->isHidden(); };
    SnapshotButton(w)->click();

    const QString failure = "The snapshot folder " + folder + " could not be written: " + std::strerror(c.error);
    EXPECT_EQ(w->Nav().StatusText(), failure);
    ASSERT_EQ(w.messages->shown.size(), 1u);
    EXPECT_EQ(w.messages->shown[0].second, failure);
    EXPECT_TRUE(shownDuringMessage) << "\"S\" and \"B\" are back before the message";
    EXPECT_EQ(Listing(program.path()), QStringList({"conf.ini"}));
  }
}

// A value box's text selected by the user, or by the focus that leaves the
// hidden "S", never shows in the picture.
TEST(Snapshot, NoTextSelectionInThePicture) {
  QTemporaryDir program;
  WriteText(program.filePath("conf.ini"), "IMAGE_PATH = " + program.path() + "\r\n");
  TestWindow w = MakeWindow(program.path());
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
  LogFolder folder;
  ASSERT_TRUE(OpenAndWait(w, Chosen({folder.WriteLog("day2.kss", 20)})));

  auto* userTime = w->findChild<QLineEdit*>("Text1_1");
  QTest::mouseDClick(userTime, Qt::LeftButton, Qt::NoModifier, userTime->rect().center());
  ASSERT_TRUE(userTime->hasSelectedText()) << "read-only boxes can be selected and copied";
  // "S" chosen without taking the focus from the box.
  SnapshotButton(w)->click();

  const QImage image(program.filePath("corvane_day2.png"));
  ASSERT_FALSE(image.isNull()) << w->Nav().StatusText().toStdString();
  // The box holds black text on white; a selection would paint it in the
  // highlight's blue (the picture's colours are reduced, so near it).
  const QColor highlight = userTime->palette().color(QPalette::Active, QPalette::Highlight);
  ASSERT_GT(highlight.blue() - highlight.red(), 60);
  const QRect box(userTime->mapTo(w->centralWidget(), QPoint(0, 0)), userTime->size());
  int bluish = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor pixel(image.pixel(x, y));
      bluish += pixel.blue() - pixel.red() > 60 ? 1 : 0;
    }
  EXPECT_EQ(bluish, 0);
  EXPECT_TRUE(userTime->hasFocus()) << "the focus stays where it was";
}

// Many colours in, at most 256 out: the background is the one transparent
// colour, and no other pixel keeps the background's colour, also where
// colours around it are merged (their average is exactly the grey).
TEST(SnapshotImage, PaletteOfAtMost256WithOnlyTheBackgroundTransparent) {
  const struct {
    const char* name;
    int colours;
    std::function<QRgb(int)> colour;
    bool neighbours = true;  // two pixels one step from the grey
  } cases[] = {
      {"few", 200, [](int i) { return qRgb(i % 250, i / 250 * 12, 77); }},
      {"many", 5000, [](int i) { return qRgb(i % 250, i / 250 * 12, 77); }},
      // Edge pixels on either side of the grey, among many far colours.
      {"around the grey", 3000,
       [](int i) { return i % 2 == 0 ? qRgb(239 + i % 4, 240, 240) : qRgb(i % 100, i / 100 * 8 % 200, 90 + i % 7); },
       false},
  };
  for (const auto& c : cases) {
    QImage in(100, 100, QImage::Format_RGB32);
    in.fill(kGrey);
    for (int i = 0; i < c.colours; ++i) in.setPixel(i % 100, i / 100, c.colour(i));
    if (c.neighbours) {
      in.setPixel(99, 99, qRgb(241, 240, 240));
      in.setPixel(98, 99, qRgb(240, 240, 239));
    }

    const QImage out = PalettedWithTransparentBackground(in, kGrey);
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_LE(out.colorCount(), 256);
    int transparentEntries = 0;
    for (const QRgb entry : out.colorTable()) {
      transparentEntries += qAlpha(entry) == 0 ? 1 : 0;
      EXPECT_TRUE(qAlpha(entry) == 0 || (entry & 0xFFFFFF) != (kGrey & 0xFFFFFF)) << c.name;
    }
    EXPECT_EQ(transparentEntries, 1) << c.name;
    for (int y = 0; y < in.height(); ++y) {
      for (int x = 0; x < in.width(); ++x) {
        const QRgb was = in.pixel(x, y);
        const QRgb is = out.pixel(x, y);
        ASSERT_EQ(qAlpha(is), was == kGrey ? 0 : 255) << c.name << " at " << x << "," << y;
        // Up to 255 colours besides the background are kept exactly.
        if (c.colours < 255 && was != kGrey) {
          ASSERT_EQ(is, was) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvane::ui::test
