#include "chart/series_collector.h"

#include <new>

#include "channel_table.h"

namespace corvane::ui {

SeriesCollector::SeriesCollector(int channel, bool bars) {
  series_.channel = channel;
  series_.bars = bars;
  reading_ = ReadingOf(ChannelTable.at(static_cast<std::size_t>(channel)));
}

void SeriesCollector::AddHeard() {
  if (heardCount_ == 0) return;
  const std::span<const double> values(heard_.data(), heardCount_);
  heardCount_ = 0;
  try {
    if (inStep_) AppendPoints(series_, values);
  } catch (const std::bad_alloc&) {
    GiveUp();
  }
}

void SeriesCollector::CatchUp(const Records& records, std::int64_t upTo) {
  AddHeard();
  try {
    if (inStep_) AppendStoredPoints(series_, records, upTo);
  } catch (const std::bad_alloc&) {
    GiveUp();
  }
}

void SeriesCollector::GiveUp() {
  // The memory goes back to the decode; a file's end tries once more.
  const ChartSeries empty{series_.channel, 0, series_.bars, {}, {}, {}};
  series_ = empty;
  inStep_ = false;
}

std::shared_ptr<const ChartSeries> SeriesCollector::SeriesUpTo(const Records& records, std::int64_t count, bool bars) {
  AddHeard();
  if (!inStep_ || series_.count != count || series_.bars != bars) {
    series_ = MakeChartSeries(records, count, series_.channel, bars);
    inStep_ = true;
  }
  // The points are shared with the copy until the next record is added.
  return std::make_shared<const ChartSeries>(series_);
}

}  // namespace corvane::ui
