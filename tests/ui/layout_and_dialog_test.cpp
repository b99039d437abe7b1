// The grid's layout table and the dialog's limit on the size of a selection.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <set>

#include "window/channel_grid.h"
#include "channel_table.h"
#include "open/log_file_dialog.h"
#include "window/window_layout.h"

namespace corvane::ui::test {
namespace {

// Checks GridRows against the channel table and the widgets. Every row has a distinct channel, and
// a row is visible exactly when its value box ends inside the client width. The table's GridPlace
// agrees with this. There are 91 rows, 65 of them visible.
TEST(GridLayout, EveryChannelRowOnceAndTheVisibleOnesAsWidgets) {
  const std::vector<GridRow> rows = GridRows();
  std::set<int> channels;
  int visible = 0;
  for (const GridRow& row : rows) {
    channels.insert(row.channel);
    visible += row.visible ? 1 : 0;
    // A row lies in the client area exactly when its value box does.
    EXPECT_EQ(row.visible, RowGeometry(row).value.right() < Px(kClientWidthTwips)) << row.channel;
    // The layout and the channel table agree on which rows are seen.
    ASSERT_NE(FindChannel(row.channel), nullptr) << row.channel;
    EXPECT_EQ(row.visible, FindChannel(row.channel)->place == GridPlace::Visible) << row.channel;
  }
  EXPECT_EQ(rows.size(), 91u);
  EXPECT_EQ(channels.size(), 91u);
  EXPECT_EQ(visible, 65);
  // Checked both ways over every slot: HasRow is true exactly for the channels that have a row.
  for (int index = 0; index < kChannelSlots; ++index) EXPECT_EQ(channels.count(index) == 1, ChannelGrid::HasRow(index));

  ChannelGrid grid;
  // The grid makes one radio button for each visible row and none for the others.
  EXPECT_EQ(grid.findChildren<QRadioButton*>().size(), 65);
  const QRadioButton* batt0 = grid.findChild<QRadioButton*>("Option1_33");
  ASSERT_NE(batt0, nullptr);
  EXPECT_EQ(batt0->geometry(), QRect(456, 8, 17, 17));
  EXPECT_EQ(grid.findChild<QLineEdit*>("Text1_73")->geometry(), QRect(808, 280, 49, 19));
  // RowGeometry works on a GridRow built by hand, with no widget needed.
  EXPECT_EQ(RowGeometry({65, 3480, 3720, true}).name.width(), 89);
  EXPECT_EQ(grid.findChild<QRadioButton*>("Option1_7"), nullptr) << "rows outside the window have no widgets";
}

// The dialog's result is the folder, then a separator and name for each file, or just the full
// path when one file is chosen. A total of 2048 characters is still accepted and 2049 or more is
// refused.
TEST(LogFileDialog, SelectionsOverTheResultLimitAreRefused) {
  using Outcome = LogFileChoice::Outcome;
  const QString folder = "/logs";  // 5 characters
  const auto names = [&](int count, int nameLength) {
    QStringList paths;
    // Each name is nameLength characters in all: nameLength - 4 copies of a letter that differs
    // per file, plus ".kss".
    for (int i = 0; i < count; ++i) paths << folder + "/" + QString(nameLength - 4, QChar('a' + i)) + ".kss";
    return paths;
  };
  const struct {
    QStringList paths;
    Outcome outcome;
  } cases[] = {
      {{}, Outcome::Cancelled},
      {{"/" + QString(2047, 'x')}, Outcome::Chosen},     // one file: its path, 2048
      {{"/" + QString(2048, 'x')}, Outcome::TooManyFiles},
      {names(3, 680), Outcome::Chosen},                  // 5 + 3 * (1 + 680) = 2048
      {names(3, 681), Outcome::TooManyFiles},            // 2051
      {names(2, 1021), Outcome::TooManyFiles},           // 5 + 2 * 1022 = 2049
  };
  // 5 + 3 × (1 + 680) = 2048 hits the limit exactly, which the Chosen case above accepts.
  EXPECT_EQ(DialogResultLength(names(3, 680)), 2048);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LogFileChoice choice = ChoiceFromPaths(cases[i].paths);
    EXPECT_EQ(choice.outcome, cases[i].outcome) << i;
    // Paths are compared only for an accepted choice; refused and cancelled choices carry none to
    // check.
    if (choice.outcome == Outcome::Chosen) {
      EXPECT_EQ(choice.paths, cases[i].paths);
    }
  }
}

}  // namespace
}  // namespace corvane::ui::test
