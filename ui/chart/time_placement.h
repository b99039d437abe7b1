// Records placed at their time for the chart's time axis: the time of every
// record with a readable time stamp, in time order, and how many records
// have none. A gap of more than kPassGap between two records breaks the
// line, so that the time between passes shows as a gap.
#pragma once

#include <QVector>
#include <cstdint>
#include <vector>

#include <qcustomplot.h>

#include "chart/chart_statistics_line.h"
#include "records.h"

namespace corvane::ui {

inline constexpr double kPassGapSeconds = 300;

struct TimePlacement {
  std::vector<double> keys;             // seconds since 1970-01-01 UTC, ascending
  std::vector<std::int64_t> positions;  // the record of each key
  std::vector<double> keyOf;            // the key of record n at n - 1; NaN when left out
  std::int64_t leftOut = 0;             // records without a readable time stamp
};

// Records 1..count, all below the store's RecordCount().
TimePlacement PlaceInTime(const Records& records, std::int64_t count);

// The points of `channel` at the records' times, with a NaN point in every
// gap longer than kPassGapSeconds. `low` and `high` get the range of the
// finite values (low > high when there is none).
QVector<QCPGraphData> TimeGraphData(const Records& records, const TimePlacement& placement, int channel,
                                    double& low, double& high);

// The records whose time lies in [from, to], as runs of consecutive records.
std::vector<PositionRange> RunsInTime(const TimePlacement& placement, double from, double to);

// The placed record nearest to `key`, 0 when none is placed.
std::int64_t NearestRecord(const TimePlacement& placement, double key);

}  // namespace corvane::ui
