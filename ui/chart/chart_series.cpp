#include "chart/chart_series.h"

#include <algorithm>
#include <array>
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
  const qsizetype start = points.size();
  // Filled with a copy: a point's own constructor is out of line.
  points.resize(start + static_cast<qsizetype>(values.size()), Point(0, 0));
  Point* out = points.data() + start;
  for (const double value : values) {
    out->key = static_cast<double>(++count);
    out->value = value;
    ++out;
  }
}

void Widen(ChartSeries& series, double low, double high) {
  series.low = std::min(series.low, low);
  series.high = std::max(series.high, high);
}

}  // namespace

void AppendPoints(ChartSeries& series, std::span<const double> values) {
  if (series.bars) {
    AppendKeyed(series.barData, series.count, values);
    // The blocks hold the lowest and highest finite value already: the
    // series' range is theirs, from the first block the values reached on.
    const auto firstBlock = static_cast<std::size_t>(series.count) / kBarsPerBlock;
    ExtendBarBlocks(series.blocks, static_cast<std::size_t>(series.count), values);
    for (std::size_t b = firstBlock; b < series.blocks.size(); ++b) Widen(series, series.blocks[b].low, series.blocks[b].high);
  } else {
    AppendKeyed(series.lineData, series.count, values);
    const BarBlock range = Widened({series.low, series.high}, values);
    series.low = range.low;
    series.high = range.high;
  }
  series.count += static_cast<std::int64_t>(values.size());
}

}  // namespace corvane::ui
