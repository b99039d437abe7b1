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
  AppendStoredPoints(series, records, count);
  return series;
}

void AppendStoredPoints(ChartSeries& series, const Records& records, std::int64_t upTo) {
  std::array<double, kPiece> piece;
  while (series.count < upTo) {
    const auto n = static_cast<std::size_t>(std::min(kPiece, upTo - series.count));
    const std::span<double> values = std::span(piece).first(n);
    records.CopyChannel(series.channel, series.count + 1, values);
    AppendPoints(series, values);
  }
}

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

}  // namespace

void AppendPoints(ChartSeries& series, std::span<const double> values) {
  if (series.bars) {
    AppendKeyed(series.barData, series.count, values);
    ExtendBarBlocks(series.blocks, static_cast<std::size_t>(series.count), values);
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
