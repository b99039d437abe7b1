// The line under the chart with the statistics of each charted channel over
// the records in view: count, minimum and maximum with their record, mean
// and standard deviation, and how many values were not finite (those are
// left out of the rest). The chart asks for it again on every zoom and pan.
#pragma once

#include <QLabel>
#include <cstdint>
#include <vector>

#include "records.h"
#include "series_csv.h"
#include "series_statistics.h"

namespace corvane::ui {

// A range of record positions in view, first..last, counted from 1 (not
// the records sharing a time stamp and origin, which are a RecordRun).
using PositionRange = SeriesRun;

// The statistics of `channel` over the records of `runs`; the minimum's and
// maximum's indices are record positions.
SeriesStatistics ChannelStatistics(const Records& records, int channel, const std::vector<PositionRange>& runs);

// "Batt0 Volt: 120 values, min 3.10 (#12), max 4.20 (#80), mean 3.71, sd 0.12, 2 not finite"
QString StatisticsText(int channel, const SeriesStatistics& statistics, const QString& decimalPoint);

class ChartStatisticsLine : public QLabel {
  Q_OBJECT

 public:
  explicit ChartStatisticsLine(QWidget* parent = nullptr);

  // Works the line out for `channels` of the records in `runs`.
  void Update(const Records& records, const std::vector<int>& channels, const std::vector<PositionRange>& runs);
  void Clear();
};

}  // namespace corvane::ui
