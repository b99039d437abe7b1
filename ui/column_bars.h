// Bars that stay truthful when there are more of them than pixel columns:
// each column is then drawn from the lowest to the highest value of the bars
// that fall into it (the base line included), which is exactly what drawing
// every bar would cover, so no spike is lost, at the cost of one line per
// column instead of one rectangle per bar.
#pragma once

#include <span>
#include <vector>

#include <qcustomplot.h>

namespace corvane::ui {

struct ColumnExtent {
  int column;  // pixel column
  double low;
  double high;
};

// The extents of bars with ascending keys whose key k lies at pixel
// a * k + b; each extent reaches from `base` to the farthest value.
std::vector<ColumnExtent> ColumnExtents(std::span<const QCPBarsData> bars, double a, double b, double base);

class ColumnBars : public QCPBars {
  Q_OBJECT

 public:
  using QCPBars::QCPBars;

 protected:
  void draw(QCPPainter* painter) override;
};

}  // namespace corvane::ui
