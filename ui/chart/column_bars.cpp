/*
 * Draws bars with ascending keys as one vertical line per pixel column once more bars are visible
 * than the axis rect is wide. Each line spans the lowest to highest value of that column's bars
 * and the base line. BarBlocks and ExtendBarBlocks precompute a low and high for each run of
 * kBarsPerBlock bars, and SetBars stores them beside the data. draw passes the blocks to
 * ColumnExtents only while they still describe the container's current data. Values that are not
 * finite are kept out of both blocks and extents.
 */
#include "chart/column_bars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace corvane::ui {

// Eight lanes, so that no comparison waits for the one before: this runs
// for every point of a decode's chart.
BarBlock Widened(BarBlock block, std::span<const double> values) {
  // A value that is not finite turns into +infinity for the low lane and -infinity for the high
  // lane, so min and max leave that lane unchanged.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr std::size_t kLanes = 8;
  std::array<double, kLanes> low;
  std::array<double, kLanes> high;
  // Every lane starts from the block's own range, so the result is that range widened. An empty
  // block (low > high) stays empty when none of the values is finite.
  low.fill(block.low);
  high.fill(block.high);
  const auto take = [&](std::size_t lane, double value) {
    const bool finite = std::isfinite(value);
    low[lane] = std::min(low[lane], finite ? value : kInfinity);
    high[lane] = std::max(high[lane], finite ? value : -kInfinity);
  };
  std::size_t i = 0;
  // Whole groups of eight go one value per lane, and the remainder goes to lane 0: for 20 values,
  // 0..15 fill lanes 0..7 twice and 16..19 all go to lane 0.
  for (; i + kLanes <= values.size(); i += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) take(lane, values[i + lane]);
  }
  for (; i < values.size(); ++i) take(0, values[i]);
  // The eight lane ranges are folded into lane 0 only once, after all values are taken.
  for (std::size_t lane = 1; lane < kLanes; ++lane) {
    low[0] = std::min(low[0], low[lane]);
    high[0] = std::max(high[0], high[lane]);
  }
  return {low[0], high[0]};
}

// A block's share of the values at a time.
void ExtendBarBlocks(std::vector<BarBlock>& blocks, std::size_t index, std::span<const double> values) {
  // Each pass fills the current block up to its end. Index 250 with 10 values puts 6 into the last
  // block, then starts a new block at 256 for the other 4. When `index` is not at a block start,
  // `blocks` must already end with that index's block.
  for (std::size_t i = 0; i < values.size();) {
    if (index % kBarsPerBlock == 0)
      blocks.push_back({std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const std::size_t share = std::min(values.size() - i, kBarsPerBlock - index % kBarsPerBlock);
    blocks.back() = Widened(blocks.back(), values.subspan(i, share));
    i += share;
    index += share;
  }
}

std::vector<BarBlock> BarBlocks(std::span<const QCPBarsData> bars) {
  std::vector<BarBlock> blocks;
  // Bar i's value is passed as a one-element span over its value member, so the blocks follow bar
  // order.
  for (std::size_t i = 0; i < bars.size(); ++i) ExtendBarBlocks(blocks, i, std::span(&bars[i].value, 1));
  return blocks;
}

std::vector<ColumnExtent> ColumnExtents(std::span<const QCPBarsData> bars, std::span<const BarBlock> blocks,
                                        std::size_t begin, std::size_t end, double a, double b, double base) {
  std::vector<ColumnExtent> columns;
  // The bar's pixel x is a * key + b, floored to a whole column.
  const auto columnOf = [&](std::size_t i) { return static_cast<int>(std::floor(a * bars[i].key + b)); };
  const auto extend = [&](int column, double low, double high) {
    // A new column starts at the base value, so its line reaches the base line just as a bar drawn
    // from the base would.
    if (columns.empty() || columns.back().column != column) columns.push_back({column, base, base});
    ColumnExtent& extent = columns.back();
    extent.low = std::min(extent.low, low);
    extent.high = std::max(extent.high, high);
  };
  // Blocks are used only when their count fits all bars: 1000 bars need (1000 + 255) / 256 = 4. An
  // empty span fails this and every bar is visited.
  const bool useBlocks = blocks.size() == (bars.size() + kBarsPerBlock - 1) / kBarsPerBlock;
  for (std::size_t i = begin; i < end;) {
    const std::size_t blockEnd = i + kBarsPerBlock;
    // Keys ascend, so a block whose first and last bar share a column lies in it whole.
    if (useBlocks && i % kBarsPerBlock == 0 && blockEnd <= end && columnOf(i) == columnOf(blockEnd - 1)) {
      const BarBlock& block = blocks[i / kBarsPerBlock];
      // A block with no finite value has low > high and adds no column, but its bars are still
      // passed over.
      if (block.low <= block.high) extend(columnOf(i), block.low, block.high);
      i = blockEnd;
      continue;
    }
    if (std::isfinite(bars[i].value)) extend(columnOf(i), bars[i].value, bars[i].value);  // drawn by no bar either
    ++i;
  }
  return columns;
}

void ColumnBars::SetBars(const QVector<QCPBarsData>& bars, std::vector<BarBlock> blocks) {
  mDataContainer->set(bars, true);
  blocks_ = std::move(blocks);
  // The address of the first stored bar marks which data the blocks belong to; draw compares it
  // against the container's current first element.
  blocksData_ = mDataContainer->isEmpty() ? nullptr : &*mDataContainer->constBegin();
}

void ColumnBars::draw(QCPPainter* painter) {
  QCPAxis* keyAxis = mKeyAxis.data();
  QCPAxis* valueAxis = mValueAxis.data();
  if (!keyAxis || !valueAxis || mDataContainer->isEmpty()) return;
  const QCPBarsDataContainer::const_iterator first = mDataContainer->constBegin();
  const QCPBarsDataContainer::const_iterator begin = mDataContainer->findBegin(keyAxis->range().lower);
  const QCPBarsDataContainer::const_iterator end = mDataContainer->findEnd(keyAxis->range().upper);
  const auto visible = static_cast<std::size_t>(end - begin);
  if (visible == 0) return;
  // With a vertical key axis, or no more visible bars than pixel columns, the ordinary bar drawing
  // is used.
  if (keyAxis->orientation() != Qt::Horizontal || visible <= static_cast<std::size_t>(keyAxis->axisRect()->width())) {
    QCPBars::draw(painter);
    return;
  }
  // b is the pixel of key 0 and a the pixels per key unit, the linear map that columnOf expects.
  const double b = keyAxis->coordToPixel(0);
  const double a = keyAxis->coordToPixel(1) - b;
  // Blocks belong to the data they were set with; data set otherwise has none.
  const std::span<const QCPBarsData> all(&*first, static_cast<std::size_t>(mDataContainer->size()));
  const std::span<const BarBlock> blocks = blocksData_ == all.data() ? std::span<const BarBlock>(blocks_)
                                                                     : std::span<const BarBlock>();
  const std::vector<ColumnExtent> columns = ColumnExtents(all, blocks, static_cast<std::size_t>(begin - first),
                                                          static_cast<std::size_t>(end - first), a, b, mBaseValue);
  QVector<QLineF> lines;
  lines.reserve(static_cast<qsizetype>(columns.size()));
  for (const ColumnExtent& extent : columns) {
    // Adding 0.5 centres the one-pixel line in its column, since antialiasing is off.
    const double x = extent.column + 0.5;
    lines.append(QLineF(x, valueAxis->coordToPixel(extent.low), x, valueAxis->coordToPixel(extent.high)));
  }
  painter->setAntialiasing(false);
  painter->setPen(QPen(brush().color(), 1));
  painter->drawLines(lines);
}

}  // namespace corvane::ui
