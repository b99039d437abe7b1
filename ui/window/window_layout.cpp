/*
 * Compile-time checks keep the layout tables in step with the channel table. Every grid cell and
 * short-named channel must name a channel, and there must be one place for each run of hidden
 * rows. GridRows builds visible rows from kGridCells and hidden rows from the channel table's
 * runs, then sorts them by channel. RowGeometry turns one row's twip positions into the pixel
 * rectangles of its four controls.
 */
#include "window/window_layout.h"

#include <algorithm>

#include "channel_table.h"

namespace corvane::ui {

namespace {

// Every cell names a channel of the table: a misspelt name fails the build.
constexpr bool GridCellsNameChannels() {
  // Empty cells are skipped; every other name must resolve in the channel table.
  for (const auto& row : kGridCells)
    for (const std::string_view name : row)
      if (!name.empty() && ChannelIndex(name) < 0) return false;
  for (const std::string_view name : kShortNamedChannels)
    if (ChannelIndex(name) < 0) return false;
  return true;
}
// A false result stops the build instead of leaving a row without a channel.
static_assert(GridCellsNameChannels());

constexpr bool StartsHiddenRun(const Channel& channel) {
  // A hidden channel starts a run when it is index 0 or the table entry before it is not hidden.
  return channel.place == GridPlace::Hidden &&
         (channel.index == 0 || ChannelTable[static_cast<std::size_t>(channel.index - 1)].place != GridPlace::Hidden);
}

constexpr std::size_t HiddenRunCount() {
  std::size_t runs = 0;
  for (const Channel& channel : ChannelTable)
    if (StartsHiddenRun(channel)) ++runs;
  return runs;
}
static_assert(HiddenRunCount() == kHiddenRunPlaces.size(), "every run of hidden rows has one place");

bool HasShortName(int channel) {
  return std::any_of(kShortNamedChannels.begin(), kShortNamedChannels.end(),
                     [channel](std::string_view name) { return ChannelIndex(name) == channel; });
}

}  // namespace

std::vector<GridRow> GridRows() {
  std::vector<GridRow> rows;
  // Cell (r, c) takes its left edge from its column and its top from its row: "Mag #1 X" in row 15
  // gets top 120 + 240*15 = 3720 twips.
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c)
      if (const int channel = ChannelIndex(kGridCells[r][c]); channel >= 0)
        rows.push_back({channel, kColumnSelectorLeft[c], kFirstRowTop + kRowPitch * r, true});
  // Becomes 1 at the first run, so run - 1 indexes kHiddenRunPlaces; the static_assert keeps it
  // within the array.
  std::size_t run = 0;  // runs begun so far
  int runStart = 0;
  for (const Channel& channel : ChannelTable) {
    if (channel.place != GridPlace::Hidden) continue;
    if (StartsHiddenRun(channel)) {
      ++run;
      runStart = channel.index;
    }
    const HiddenRunPlace& place = kHiddenRunPlaces[run - 1];
    // Each channel steps one pitch below the one before it in its run: the third gets firstTop +
    // 480.
    rows.push_back({channel.index, place.selectorLeft, place.firstTop + kRowPitch * (channel.index - runStart), false});
  }
  // Visible and hidden rows are merged into one channel order.
  std::sort(rows.begin(), rows.end(), [](const GridRow& a, const GridRow& b) { return a.channel < b.channel; });
  return rows;
}

RowRects RowGeometry(const GridRow& row) {
  const int x = row.selectorLeft;
  const int nameWidth = HasShortName(row.channel) ? kShortNameWidth : kNameWidth;
  // Each twip value is divided by 15 and truncated: a 255-twip selector becomes 17 pixels and a
  // 735-twip value box 49.
  return {
      PxRect(x, row.top, kSelectorSize, kSelectorSize),
      PxRect(x + kNameOffset, row.top, nameWidth, kLabelHeight),
      PxRect(x + kValueOffset, row.top, kValueWidth, kValueHeight),
      PxRect(x + kUnitOffset, row.top, kUnitWidth, kLabelHeight),
  };
}

}  // namespace corvane::ui
