/*
 * Draws bars with QCPBars' own painting while the visible bars number no more than the axis rect's
 * pixel width. With more, ColumnExtents folds the visible bars into pixel columns through the key
 * axis's pixel map, and draw paints one vertical hairline per column, from the lowest to the
 * highest value in it.
 */
#include "column_bars.h"

#include <algorithm>
#include <cmath>

namespace corvane::ui {

std::vector<ColumnExtent> ColumnExtents(std::span<const QCPBarsData> bars, double a, double b, double base) {
  std::vector<ColumnExtent> columns;
  for (const QCPBarsData& bar : bars) {
    if (!std::isfinite(bar.value)) continue;  // drawn by no bar either
    const int column = static_cast<int>(std::floor(a * bar.key + b));
    // Because each new column starts at base, its line always reaches the base line. A column met
    // again after another one becomes a second extent, so keys must ascend.
    if (columns.empty() || columns.back().column != column) columns.push_back({column, base, base});
    ColumnExtent& extent = columns.back();
    extent.low = std::min(extent.low, bar.value);
    extent.high = std::max(extent.high, bar.value);
  }
  return columns;
}

void ColumnBars::draw(QCPPainter* painter) {
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  if (!keyAxis || !valueAxis || mDataContainer->isEmpty()) return;
  QCPBarsDataContainer::const_iterator begin = mDataContainer->findBegin(keyAxis->range().lower);
  QCPBarsDataContainer::const_iterator end = mDataContainer->findEnd(keyAxis->range().upper);
  const auto visible = static_cast<std::size_t>(end - begin);
  if (visible == 0) return;
  if (keyAxis->orientation() != Qt::Horizontal || visible <= static_cast<std::size_t>(keyAxis->axisRect()->width())) {
    QCPBars::draw(painter);
    return;
  }
  const double b = keyAxis->coordToPixel(0);
  // a is the pixel width of one key unit, and it is negative on a reversed axis. For example, with
  // b = 10 and a = 0.5, keys 3 and 4 land at 11.5 and 12, which are columns 11 and 12.
  const double a = keyAxis->coordToPixel(1) - b;
  const std::vector<ColumnExtent> columns = ColumnExtents(std::span(&*begin, visible), a, b, mBaseValue);
  QVector<QLineF> lines;
  lines.reserve(static_cast<qsizetype>(columns.size()));
  for (const ColumnExtent& extent : columns) {
    // The half-pixel offset centres the one-pixel pen inside its column.
    const double x = extent.column + 0.5;
    lines.append(QLineF(x, valueAxis->coordToPixel(extent.low), x, valueAxis->coordToPixel(extent.high)));
  }
  painter->setAntialiasing(false);
  painter->setPen(QPen(brush().color(), 1));
  painter->drawLines(lines);
}

}  // namespace corvane::ui
