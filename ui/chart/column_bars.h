// Bars that stay truthful when there are more of them than pixel columns:
// each column is then drawn from the lowest to the highest value of the bars
// that fall into it (the base line included), which is exactly what drawing
// every bar would cover, so no spike is lost, at the cost of one line per
// column instead of one rectangle per bar.
//
// With millions of bars even visiting each one per drawing takes long, so
// the lowest and highest value of every block of bars is kept beside the
// data: a block that falls into one column is taken whole.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <qcustomplot.h>

namespace corvane::ui {

struct ColumnExtent {
  int column;  // pixel column
  double low;
  double high;
};

inline constexpr std::size_t kBarsPerBlock = 256;

// The lowest and highest finite value of kBarsPerBlock bars in a row, the
// last block holding what is left; low > high when none is finite.
struct BarBlock {
  double low;
  double high;
};

// `block` widened by the finite ones of `values`.
BarBlock Widened(BarBlock block, std::span<const double> values);
// Adds the values of bars `index`, `index` + 1, ... (counted from 0, in
// order) to the blocks.
void ExtendBarBlocks(std::vector<BarBlock>& blocks, std::size_t index, std::span<const double> values);
std::vector<BarBlock> BarBlocks(std::span<const QCPBarsData> bars);

// The extents of bars[begin, end) with ascending keys whose key k lies at
// pixel a * k + b; each extent reaches from `base` to the farthest value.
// `blocks` are those of all of `bars`, or empty.
std::vector<ColumnExtent> ColumnExtents(std::span<const QCPBarsData> bars, std::span<const BarBlock> blocks,
                                        std::size_t begin, std::size_t end, double a, double b, double base);
inline std::vector<ColumnExtent> ColumnExtents(std::span<const QCPBarsData> bars, double a, double b, double base) {
  return ColumnExtents(bars, {}, 0, bars.size(), a, b, base);
}

class ColumnBars : public QCPBars {
  Q_OBJECT

 public:
  using QCPBars::QCPBars;

  // Sets the bars' data together with their blocks.
  void SetBars(const QVector<QCPBarsData>& bars, std::vector<BarBlock> blocks);

 protected:
  void draw(QCPPainter* painter) override;

 private:
  std::vector<BarBlock> blocks_;
  const QCPBarsData* blocksData_ = nullptr;  // the data the blocks describe
};

}  // namespace corvane::ui
