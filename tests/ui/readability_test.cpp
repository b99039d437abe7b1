// Every text the window shows can be read whole, measured with the fonts the
// window uses: the widest value of every value box, the channel names, the
// widest record counter and the about box's texts.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "window/about_box.h"
#include "window/channel_grid.h"
#include "window/navigator.h"
#include "common/text_fit.h"
#include "ui_fixture.h"
#include "window/widest_values.h"
#include "window/window_fonts.h"
#include "window/window_layout.h"

namespace corvane::ui::test {
namespace {

int Advance(const QWidget& widget, const QString& text) { return QFontMetrics(widget.font()).horizontalAdvance(text); }

TEST(Readability, WidestValueOfEveryBoxFitsIt) {
  ChannelGrid grid;
  int boxes = 0;
  for (const GridRow& row : GridRows()) {
    auto* box = grid.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(row.channel));
    ASSERT_EQ(box != nullptr, row.visible) << row.channel;
    if (!box) continue;
    ++boxes;
    for (const QChar point : {QLatin1Char('.'), QLatin1Char(',')}) {
      for (const QString& text : WidestValueTexts(row.channel, point)) {
        grid.SetValueText(row.channel, text);
        EXPECT_EQ(box->text(), text);
        EXPECT_LE(Advance(*box, text), TextRoom(*box)) << row.channel << " " << text.toStdString();
        // Only the 32-bit counters are drawn smaller; every 16-bit value and
        // every two-decimal text fits in the grid's own font.
        if (row.channel > 6) {
          EXPECT_EQ(QFontInfo(box->font()).pixelSize(), QFontInfo(GridValueFont()).pixelSize())
              << row.channel << " " << text.toStdString();
        }
      }
    }
    EXPECT_GE(QFontInfo(box->font()).pixelSize(), kSmallestFittedPixels);
  }
  EXPECT_EQ(boxes, 65);
  EXPECT_TRUE(WidestValueTexts(1).contains("4294967295"));
  EXPECT_TRUE(WidestValueTexts(1).contains("-2147483648"));
  EXPECT_TRUE(WidestValueTexts(52).contains("-88290.90")) << "180 - 2.7 * 32767";
  EXPECT_TRUE(WidestValueTexts(24).contains("-2048.00"));
}

TEST(Readability, ValueBoxesTellNameValueAndUnitInTheirToolTips) {
  ChannelGrid grid;
  grid.InitChannelCaptions();
  auto* batt = grid.findChild<QLineEdit*>("Text1_33");
  auto* users = grid.findChild<QLineEdit*>("Text1_1");
  EXPECT_EQ(batt->toolTip(), "Batt0 Volt (V)");
  grid.SetValueText(33, "4.12");
  grid.SetValueText(1, "44372331");
  EXPECT_EQ(batt->toolTip(), "Batt0 Volt: 4.12 V");
  EXPECT_EQ(users->toolTip(), "UserTime: 44372331");
}

TEST(Readability, ChannelNamesShowWhole) {
  ChannelGrid grid;
  grid.InitChannelCaptions();
  for (const GridRow& row : GridRows()) {
    if (!row.visible) continue;
    const QString full = grid.Caption(row.channel).section(" (", 0, 0);
    bool found = false;
    for (const QLabel* label : grid.findChildren<QLabel*>()) {
      if (label->geometry() != RowGeometry(row).name) continue;
      found = true;
      EXPECT_FALSE(full.isEmpty());
      EXPECT_EQ(label->text(), full);
      EXPECT_LE(Advance(*label, label->text()), TextRoom(*label)) << full.toStdString();
      EXPECT_EQ(label->toolTip(), grid.Caption(row.channel));
    }
    EXPECT_TRUE(found) << row.channel;
  }
}

// The counter grows to the left, into the status line's free end, keeping
// its right edge.
TEST(Readability, WidestCounterFits) {
  Navigator navigator;
  const auto* counter = navigator.findChild<QLineEdit*>("Text2");
  const auto* status = navigator.findChild<QLineEdit*>("Text4");
  EXPECT_LE(Advance(*counter, WidestCounterText()), TextRoom(*counter));
  EXPECT_EQ(counter->geometry().right(), PxRect(kRecordCounter).translated(-Navigator::BandRect().topLeft()).right());
  EXPECT_LT(status->geometry().right(), counter->geometry().left());
  EXPECT_EQ(status->geometry().left(), Px(kStatusLine[0]));
}

TEST(Readability, AboutBoxShowsAllItsTexts) {
  AboutBox box;
  int labels = 0;
  for (const QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;  // the picture
    ++labels;
    if (label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
    } else {
      EXPECT_LE(Advance(*label, label->text()), TextRoom(*label)) << label->text().toStdString();
    }
    // Nothing reaches under the picture or out of the box.
    const QRect place(label->mapTo(&box, QPoint(0, 0)), label->size());
    EXPECT_LE(place.right(), box.width()) << label->text().toStdString();
    if (place.top() < Px(3375) && !label->wordWrap()) {
      EXPECT_LT(place.right(), Px(4200)) << label->text().toStdString();
    }
  }
  EXPECT_EQ(labels, 12);  // with the program's version
}

}  // namespace
}  // namespace corvane::ui::test
