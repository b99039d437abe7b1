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
    const std::span<double> values = std::span(piece).first(static_cast<std::size_t>(n));
    records.CopyChannel(channel, first, values);
    AppendPoints(series, values);
  }
  return series;
}

void AppendPoint(ChartSeries& series, double value) { AppendPoints(series, std::span(&value, 1)); }

namespace {

// The points themselves, keys counted on from `count`. No room is reserved:
// the vector's own growth moves its pages where reserve would copy them.
template <typename Point>
void AppendKeyed(QVector<Point>& points, std::int64_t count, std::span<const double> values) {
  Point point = Point(0, 0);
  for (const double value : values) {
    point.key = static_cast<double>(++count);
    point.value = value;
    points.append(point);
  }
}

// The bars' blocks, bar `index` being the first of `values`: what
// ExtendBarBlocks gives bar by bar, a block's share at a time.
void ExtendBlocks(std::vector<BarBlock>& blocks, std::size_t index, std::span<const double> values) {
  for (std::size_t i = 0; i < values.size();) {
    if (index % kBarsPerBlock == 0)
      blocks.push_back({std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const std::size_t share = std::min(values.size() - i, kBarsPerBlock - index % kBarsPerBlock);
    BarBlock& block = blocks.back();
    for (const double value : values.subspan(i, share)) {
      if (!std::isfinite(value)) continue;
      block.low = std::min(block.low, value);
      block.high = std::max(block.high, value);
    }
    i += share;
    index += share;
  }
}

}  // namespace

void AppendPoints(ChartSeries& series, std::span<const double> values) {
  if (series.bars) {
    AppendKeyed(series.barData, series.count, values);
    ExtendBlocks(series.blocks, static_cast<std::size_t>(series.count), values);
  } else {
    AppendKeyed(series.lineData, series.count, values);
  }
  series.count += static_cast<std::int64_t>(values.size());
  for (const double value : values) {
    if (!std::isfinite(value)) continue;
    series.low = std::min(series.low, value);
    series.high = std::max(series.high, value);
  }
}

}  // namespace corvane::ui
