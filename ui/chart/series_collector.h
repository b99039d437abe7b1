// The chart of one channel made while a decode stores its records: each
// record's value is read from the frame the decoder has in hand, so that a
// file's end hands the chart over instead of reading the channel out of
// millions of records again.
//
// For one thread, the decode's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "channel_table.h"
#include "chart/chart_series.h"
#include "records.h"

namespace corvane::ui {

class SeriesCollector {
 public:
  SeriesCollector(int channel, bool bars);

  // Record `number` was just stored. Its value is added when it is the
  // next record of the chart, and otherwise left to CatchUp.
  // Inline: it is called for every record of a decode.
  void Hear(const TelemetryRecord& record, std::int64_t number) {
    if (!inStep_ || number != series_.count + static_cast<std::int64_t>(heardCount_) + 1) return;
    heard_[heardCount_++] = record.Value(reading_);
    if (heardCount_ == kHeardPiece) AddHeard();
  }
  // Records up to `upTo` were stored: those not heard are read from
  // `records` a piece at a time.
  void CatchUp(const Records& records, std::int64_t upTo);
  // The chart of records 1..count of `records` as bars or a line. What was
  // collected is handed over when it is that; otherwise (another form was
  // asked for, the last records were not caught up with) the chart is made
  // from the store and collecting goes on from it.
  std::shared_ptr<const ChartSeries> SeriesUpTo(const Records& records, std::int64_t count, bool bars);

 private:
  // Adds the values heard since the last time.
  void AddHeard();
  void GiveUp();

  ChartSeries series_;
  bool inStep_ = true;  // the series holds records 1..series_.count (a failed allocation ends that)
  // Values are added a piece at a time: a bar block's range is widened once
  // for many values.
  static constexpr std::size_t kHeardPiece = 1024;
  std::array<double, kHeardPiece> heard_;
  std::size_t heardCount_ = 0;  // values of records series_.count + 1, ...
  ColumnReading reading_;
};

}  // namespace corvane::ui
