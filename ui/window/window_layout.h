// Where everything sits in the main window. Positions are kept in twips, as
// the window was first laid out, and turned into pixels (15 twips a pixel)
// where widgets are placed.
#pragma once

#include <QRect>
#include <array>
#include <string_view>
#include <vector>

namespace corvane::ui {

constexpr int Px(int twips) { return twips / 15; }
inline QRect PxRect(int left, int top, int width, int height) {
  return {Px(left), Px(top), Px(width), Px(height)};
}

inline constexpr int kClientWidthTwips = 13545;
inline constexpr int kClientHeightTwips = 10830;

// The visible grid: four columns of 18 rows, each cell the name of its
// channel in the channel table; "" marks an empty cell.
inline constexpr int kGridColumns = 4;
inline constexpr int kGridRows = 18;
inline constexpr std::array<int, kGridColumns> kColumnSelectorLeft{120, 3480, 6840, 10200};
inline constexpr int kFirstRowTop = 120;
inline constexpr int kRowPitch = 240;
inline constexpr std::array<std::array<std::string_view, kGridColumns>, kGridRows> kGridCells{{
    {"UserTime", "SP1 Temp", "Batt0 Volt", "Sun #1 X"},
    {"SystemTime", "SP2 Temp", "Batt0 Curr", "Sun #1 Y"},
    {"Processes", "SP3 Temp", "Batt1 Volt", "Sun #2 X"},
    {"Processes_Running", "SP4 Temp", "Batt1 Curr", "Sun #2 Y"},
    {"Processes_Blocked", "SP5 Temp", "Batt2 Volt", "Sun #3 X"},
    {"Uplink_RX_Counter", "Power0 in", "Batt2 Curr", "Sun #3 Y"},
    {"", "Power1 out", "Batt3 Volt", "Sun #4 X"},
    {"Gyro #1", "Power2 in", "Batt3 Curr", "Sun #4 Y"},
    {"Gyro #2", "Power3 out", "Batt4 Volt", "Sun #5 X"},
    {"Gyro #3", "Power4 in", "Batt4 Curr", "Sun #5 Y"},
    {"Torq Curr X", "Power5 out", "Batt5 Volt", ""},
    {"Torq Curr Y", "Power6 in", "Batt5 Curr", "Batt7 Volt"},
    {"Torq Curr Z", "Power7 out", "Batt6 Volt", "Batt7 Curr"},
    {"Panel Switch", "Power8", "Batt6 Curr", ""},
    {"", "", "", ""},
    {"Mag #1 X", "Mag #2 X", "Mag #3 X", "Mag #4 X"},
    {"Mag #1 Y", "Mag #2 Y", "Mag #3 Y", "Mag #4 Y"},
    {"Mag #1 Z", "Mag #2 Z", "Mag #3 Z", "Mag #4 Z"},
}};

// Rows that lie right of the client area: the channel table's hidden rows in
// runs of consecutive indices. A run's selectors share a left edge and step
// down by one row pitch from its first top; one place per run, in index order.
struct HiddenRunPlace {
  int selectorLeft;
  int firstTop;
};
inline constexpr std::array<HiddenRunPlace, 4> kHiddenRunPlaces{{
    {14880, 6000},
    {14880, 6720},
    {14880, 10080},
    {14640, 3000},
}};

// The four controls of a row, relative to its selector's left edge.
inline constexpr int kSelectorSize = 255;
inline constexpr int kNameOffset = 360;
inline constexpr int kValueOffset = 1920;
inline constexpr int kUnitOffset = 2760;
inline constexpr int kNameWidth = 1455;
inline constexpr int kShortNameWidth = 1335;  // the rows of kShortNamedChannels
inline constexpr std::array<std::string_view, 2> kShortNamedChannels{"Mag #2 X", "Mag #3 X"};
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
