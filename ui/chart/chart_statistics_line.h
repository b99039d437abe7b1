// The statistics under the chart of each charted channel over the records
// in view: count, minimum and maximum with their record, mean and standard
// deviation, and how many values were not finite (those are left out of the
// rest). They show as a small table, a row per channel; the same figures as
// one line are its text() and tooltip. The chart asks for it again on every
// zoom and pan.
#pragma once

#include <QTableWidget>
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

class ChartStatisticsLine : public QTableWidget {
  Q_OBJECT

 public:
  explicit ChartStatisticsLine(QWidget* parent = nullptr);

  // Works the table out for `channels` of the records in `runs`.
  void Update(const Records& records, const std::vector<int>& channels, const std::vector<PositionRange>& runs);
  void Clear();
  // The figures of every row as one line, the rows joined by "  |  ".
  QString text() const { return text_; }
  // The height that shows the heading and `rows` rows.
  int HeightFor(int rows) const;

 private:
  void SetRow(int row, int channel, const SeriesStatistics& statistics, const QString& decimalPoint);

  QString text_;
};

}  // namespace corvane::ui
