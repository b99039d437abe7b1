// What the chart draws for one channel: a point per record, the range of the
// values, and for bars the extents of blocks of bars that let a chart of
// millions of records be drawn a pixel column at a time. It is made without
// touching a widget, so the decode's thread can prepare the chart of a
// file's end while the window goes on answering.
#pragma once

#include <QVector>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include <qcustomplot.h>

#include "chart/column_bars.h"
#include "records.h"

namespace corvane::ui {

struct ChartSeries {
  int channel = -1;
  std::int64_t count = 0;  // records 1..count, one point each
  bool bars = true;
  QVector<QCPBarsData> barData;    // when bars
  std::vector<BarBlock> blocks;    // when bars
  QVector<QCPGraphData> lineData;  // when a line
  // The lowest and highest finite value; low > high when there is none.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
};

// Channel `channel` of records 1..count; the records must be below the
// store's RecordCount(). Safe on any thread while the store grows.
ChartSeries MakeChartSeries(const Records& records, std::int64_t count, int channel, bool bars);

// Adds the values of records series.count + 1 .. upTo, read from `records`
// a piece at a time; the records must be below the store's RecordCount().
void AppendStoredPoints(ChartSeries& series, const Records& records, std::int64_t upTo);
// Adds `values` as the points of records series.count + 1, ...
void AppendPoints(ChartSeries& series, std::span<const double> values);

}  // namespace corvane::ui
