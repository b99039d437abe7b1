// Where everything sits in the main window. Positions are kept in twips, as
// the window was first laid out, and turned into pixels (15 twips a pixel)
// where widgets are placed.
#pragma once

#include <QRect>
#include <array>
#include <vector>

namespace corvane::ui {

constexpr int Px(int twips) { return twips / 15; }
inline QRect PxRect(int left, int top, int width, int height) {
  return {Px(left), Px(top), Px(width), Px(height)};
}

inline constexpr int kClientWidthTwips = 13545;
inline constexpr int kClientHeightTwips = 10830;

// The visible grid: four columns of 18 rows; -1 marks an empty cell.
inline constexpr int kGridColumns = 4;
inline constexpr int kGridRows = 18;
inline constexpr std::array<int, kGridColumns> kColumnSelectorLeft{120, 3480, 6840, 10200};
inline constexpr int kFirstRowTop = 120;
inline constexpr int kRowPitch = 240;
inline constexpr std::array<std::array<int, kGridColumns>, kGridRows> kGridCells{{
    {1, 19, 33, 52},
    {2, 20, 34, 53},
    {3, 21, 35, 54},
    {4, 22, 36, 55},
    {5, 23, 37, 56},
    {6, 24, 38, 57},
    {-1, 25, 39, 58},
    {49, 26, 40, 59},
    {50, 27, 41, 60},
    {51, 28, 42, 61},
    {74, 29, 43, -1},
    {75, 30, 44, 47},
    {76, 31, 45, 48},
    {77, 32, 46, -1},
    {-1, -1, -1, -1},
    {62, 65, 68, 71},
    {63, 66, 69, 72},
    {64, 67, 70, 73},
}};

// Rows that lie right of the client area: runs of channels whose selectors
// share a left edge and step down by one row pitch.
struct HiddenRowRun {
  int firstChannel;
  int lastChannel;
  int selectorLeft;
  int firstTop;
};
inline constexpr std::array<HiddenRowRun, 4> kHiddenRows{{
    {0, 0, 14880, 6000},
    {7, 18, 14880, 6720},
    {78, 87, 14880, 10080},
    {100, 102, 14640, 3000},
}};

// The four controls of a row, relative to its selector's left edge.
inline constexpr int kSelectorSize = 255;
inline constexpr int kNameOffset = 360;
inline constexpr int kValueOffset = 1920;
inline constexpr int kUnitOffset = 2760;
inline constexpr int kNameWidth = 1455;
inline constexpr int kShortNameWidth = 1335;  // channels 65 and 68
inline constexpr int kLabelHeight = 255;
inline constexpr int kValueWidth = 735;
inline constexpr int kValueHeight = 285;
inline constexpr int kUnitWidth = 375;

struct GridRow {
  int channel;
  int selectorLeft;  // twips
  int top;           // twips
  bool visible;      // inside the client area
};

// Every row of the grid, visible and hidden, in channel order.
std::vector<GridRow> GridRows();

struct RowRects {
  QRect selector, name, value, unit;
};
RowRects RowGeometry(const GridRow& row);

// The other controls of the window, in twips of the client area.
inline constexpr int kChartFrame[4] = {120, 4680, 13335, 5175};
inline constexpr int kChartInFrame[4] = {120, 240, 13095, 4815};
inline constexpr int kBarsCheckInFrame[4] = {12840, 4800, 375, 255};
inline constexpr int kSnapshotButton[4] = {120, 9960, 495, 315};
inline constexpr int kStatusLine[4] = {720, 9960, 10215, 285};
inline constexpr int kRecordCounter[4] = {11040, 9960, 975, 285};
inline constexpr int kScrollBar[4] = {12120, 9960, 1335, 375};
inline constexpr int kTimeStamp[4] = {120, 10440, 3255, 495};
inline constexpr int kLinkSummary[4] = {3480, 10440, 9495, 255};

inline QRect PxRect(const int (&twips)[4]) { return PxRect(twips[0], twips[1], twips[2], twips[3]); }

}  // namespace corvane::ui
