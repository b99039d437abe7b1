// The limits of the charted channel as level lines across the plot: red
// dashes for the red limits, amber dashes for the yellow ones, each labelled
// with its value at the plot's right end. The value axis is widened to show
// the limits near the values; one far from them would squeeze the values
// into a flat line, so it stays out of view and its label, with an arrow
// towards it, stands at the plot's top or bottom edge instead.
#pragma once

#include <array>
#include <memory>

#include <QRectF>
#include <QString>

#include "channel_limits.h"

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;

namespace corvane::ui {

class ChartLimitLines {
 public:
  explicit ChartLimitLines(QCustomPlot& plot);

  void SetLimits(std::shared_ptr<const LimitSet> limits) { limits_ = std::move(limits); }
  // Shows the lines of `channel`'s limits, none for a channel without.
  void Show(int channel);
  // Widens low..high to take in the shown lines that lie within one span
  // of low..high.
  void Widen(double& low, double& high) const;
  // Places lines and labels for a value axis showing low..high.
  void Place(double low, double high);
  // The values of the lines shown, NaN for those not shown, in the order
  // LOW_RED, LOW_YELLOW, HIGH_YELLOW, HIGH_RED.
  std::array<double, 4> Shown() const { return shown_; }
  // The labels of the lines shown, empty for those not shown, in that order.
  std::array<QString, 4> Labels() const;
  // Where the shown labels stand in the plot's pixels, empty for the others.
  std::array<QRectF, 4> LabelAreas() const;

 private:
  std::shared_ptr<const LimitSet> limits_;
  std::array<QCPItemStraightLine*, 4> lines_{};
  std::array<QCPItemText*, 4> labels_{};
  std::array<double, 4> shown_{NAN, NAN, NAN, NAN};
  std::array<QString, 4> texts_;  // the values as written, without an arrow
};

}  // namespace corvane::ui
