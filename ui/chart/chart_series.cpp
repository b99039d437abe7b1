#include "chart/chart_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace corvane::ui {

namespace {
// Values are read from the store a piece at a time, a whole number of blocks.
constexpr std::int64_t kPiece = 16 * static_cast<std::int64_t>(kBarsPerBlock);
}  // namespace

ChartSeries MakeChartSeries(const Records& records, std::int64_t count, int channel, bool bars) {
  ChartSeries series;
  series.channel = channel;
  series.bars = bars;
  count = std::max<std::int64_t>(count, 0);
  if (bars) {
    series.barData.reserve(count);
    series.blocks.reserve(static_cast<std::size_t>((count + kBarsPerBlock - 1) / kBarsPerBlock));
  } else {
    series.lineData.reserve(count);
  }
  std::array<double, kPiece> piece;
  for (std::int64_t first = 1; first <= count; first += kPiece) {
    const std::int64_t n = std::min(kPiece, count - first + 1);
    records.CopyChannel(channel, first, std::span(piece).first(static_cast<std::size_t>(n)));
    for (std::int64_t k = 0; k < n; ++k) AppendPoint(series, piece[static_cast<std::size_t>(k)]);
  }
  return series;
}

void AppendPoint(ChartSeries& series, double value) {
  const double key = static_cast<double>(++series.count);
  if (series.bars) {
    series.barData.append(QCPBarsData(key, value));
    ExtendBarBlocks(series.blocks, static_cast<std::size_t>(series.count - 1), value);
  } else {
    series.lineData.append(QCPGraphData(key, value));
  }
  if (std::isfinite(value)) {
    series.low = std::min(series.low, value);
    series.high = std::max(series.high, value);
  }
}

}  // namespace corvane::ui
