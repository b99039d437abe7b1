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
  series.count = count = std::max<std::int64_t>(count, 0);
  series.bars = bars;
  if (bars) {
    series.barData.reserve(count);
    series.blocks.reserve(static_cast<std::size_t>((count + kBarsPerBlock - 1) / kBarsPerBlock));
  } else {
    series.lineData.reserve(count);
  }
  double& low = series.low;
  double& high = series.high;
  std::array<double, kPiece> piece;
  for (std::int64_t first = 1; first <= count; first += kPiece) {
    const std::int64_t n = std::min(kPiece, count - first + 1);
    records.CopyChannel(channel, first, std::span(piece).first(static_cast<std::size_t>(n)));
    for (std::int64_t k = 0; k < n; ++k) {
      const double key = static_cast<double>(first + k);
      const double value = piece[static_cast<std::size_t>(k)];
      if (bars) {
        series.barData.append(QCPBarsData(key, value));
        ExtendBarBlocks(series.blocks, static_cast<std::size_t>(first - 1 + k), value);
      } else {
        series.lineData.append(QCPGraphData(key, value));
      }
      if (std::isfinite(value)) {
        low = std::min(low, value);
        high = std::max(high, value);
      }
    }
  }
  return series;
}

}  // namespace corvane::ui
