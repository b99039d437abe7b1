// The chart of one channel made while a decode stores its records: the
// values are read from frames just stored, while their bytes are still in
// the cache, so that a file's end hands the chart over instead of reading
// the channel out of millions of records again.
//
// For one thread, the decode's.
#pragma once

#include <cstdint>
#include <memory>

#include "chart/chart_series.h"
#include "records.h"

namespace corvane::ui {

class SeriesCollector {
 public:
  SeriesCollector(int channel, bool bars);

  // Records up to `upTo` were stored: those not collected yet are read
  // from `records` a piece at a time. Called every few frames by the thread
  // that stores them, it reads frames still in the cache, for a fraction
  // of what hearing each record costs.
  void CatchUp(const Records& records, std::int64_t upTo);
  // The chart of records 1..count of `records` as bars or a line. What was
  // collected is handed over when it is that; otherwise (another form was
  // asked for, the last records were not caught up with) the chart is made
  // from the store and collecting goes on from it.
  std::shared_ptr<const ChartSeries> SeriesUpTo(const Records& records, std::int64_t count, bool bars);

 private:
  void GiveUp();

  ChartSeries series_;
  bool inStep_ = true;  // every record so far was heard, in order
};

}  // namespace corvane::ui
