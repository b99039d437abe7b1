#include "window_layout.h"

#include <algorithm>

namespace corvane::ui {

std::vector<GridRow> GridRows() {
  std::vector<GridRow> rows;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c)
      if (const int channel = kGridCells[r][c]; channel >= 0)
        rows.push_back({channel, kColumnSelectorLeft[c], kFirstRowTop + kRowPitch * r, true});
  for (const HiddenRowRun& run : kHiddenRows)
    for (int channel = run.firstChannel; channel <= run.lastChannel; ++channel)
      rows.push_back({channel, run.selectorLeft, run.firstTop + kRowPitch * (channel - run.firstChannel), false});
  std::sort(rows.begin(), rows.end(), [](const GridRow& a, const GridRow& b) { return a.channel < b.channel; });
  return rows;
}

RowRects RowGeometry(const GridRow& row) {
  const int x = row.selectorLeft;
  const int nameWidth = (row.channel == 65 || row.channel == 68) ? kShortNameWidth : kNameWidth;
  return {
      PxRect(x, row.top, kSelectorSize, kSelectorSize),
      PxRect(x + kNameOffset, row.top, nameWidth, kLabelHeight),
      PxRect(x + kValueOffset, row.top, kValueWidth, kValueHeight),
      PxRect(x + kUnitOffset, row.top, kUnitWidth, kLabelHeight),
  };
}

}  // namespace corvane::ui
